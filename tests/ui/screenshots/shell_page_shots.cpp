/*
 * Fills the sheet's System and Internet Radio List pages for screenshots. System reports are byte
 * records with a fixed layout, passed straight to the sheet core's receiver through onCopyData
 * with a report code. server and client build those records. The radio shot writes .pls files into
 * the program folder's RadioList folder, then refreshes the page and selects its first station.
 */
#include "screenshots/shell_page_shots.h"

#include <QTabWidget>
#include <QTableWidget>
#include <cstring>
#include <fstream>

#include "app/server_interface.h"
#include "shell/main_window_core.h"
#include "ui/shell/property_sheet.h"
#include "ui/shell/radio_page.h"
#include "ui/shell/sheet_page.h"

namespace velloran::screenshots {

namespace {

void report(ShotContext& c, uint64_t code, std::vector<uint8_t> record) {
    c.sheet.core().receiver().onCopyData(code, record.data(), record.size());
}

std::vector<uint8_t> server(const std::string& address, const std::string& name) {
    // Zero-filled, so the address at offset 0 and the name at offset 100 stay nul-terminated when
    // shorter than their 100 bytes.
    std::vector<uint8_t> b(200, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 100, name.data(), name.size());
    return b;
}

std::vector<uint8_t> client(const std::string& address, const std::string& file, uint64_t size,
                            uint64_t position) {
    // Address at 0, file path at 1024, size at 2048 and position at 2056 as little-endian 64-bit
    // values, and byte 2064 set to 1.
    std::vector<uint8_t> b(2068, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 1024, file.data(), file.size());
    for (int i = 0; i < 8; ++i) b[2048 + i] = uint8_t(size >> (8 * i));
    for (int i = 0; i < 8; ++i) b[2056 + i] = uint8_t(position >> (8 * i));
    b[2064] = 1;
    return b;
}

}  // namespace

QWidget* systemPageWithReports(ShotContext& c) {
    report(c, app::kCopyDataServerFound, server("192.168.1.20", "Living Room"));
    report(c, app::kCopyDataServerFound, server("192.168.1.34", "Study NAS"));
    report(c, app::kCopyDataClientStatus,
           client("192.168.1.31", "Music/Track 01.mp3", 8'400'000, 3'150'000));
    report(c, app::kCopyDataClientStatus,
           client("192.168.1.40", "Video/Holiday 2019.mpg", 734'003'200, 690'000'000));
    // The reports arrive first, then the System page is made current for the picture.
    c.sheet.tabs()->setCurrentWidget(c.sheet.page(app::SheetPage::System));
    return &c.sheet;
}

QWidget* radioPageWithStations(ShotContext& c) {
    const std::string folder = c.programFolder + "/RadioList/";
    std::ofstream(folder + "Smooth Jazz FM.pls")
        << "[playlist]\nFile1=http://radio.example/jazz\nTitle1=(#1 - 12/500) Smooth Jazz FM\n";
    std::ofstream(folder + "Late Night Blues.pls")
        << "[playlist]\nFile1=http://radio.example/blues\nTitle1=(#1) Late Night Blues\n";
    std::ofstream(folder + "Classic Talk.pls")
        << "[playlist]\nFile1=http://radio.example/talk\nTitle1=(#1) Classic Talk\n";
    auto* page = qobject_cast<ui::RadioPage*>(c.sheet.page(app::SheetPage::RadioList));
    if (!page) return nullptr;
    c.sheet.tabs()->setCurrentWidget(page);
    // Refreshed after the files are written, so the list reads the three new stations.
    page->refresh();
    page->stationList()->selectRow(0);
    return &c.sheet;
}

}  // namespace velloran::screenshots
