// The System, File Types and Internet Radio List pages inside the main sheet:
// built over the sheet's core, the radio page refreshed by WM_RADIO_CHANGED
// and fed by the drop window.
#include "ui/shell/shell_pages.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstring>

#include "app/configuration.h"
#include "app/server_interface.h"
#include "shell/support/http_server.h"
#include "ui/shell/drop_window.h"
#include "ui/shell/file_types_page.h"
#include "ui/shell/property_sheet.h"
#include "ui/shell/radio_page.h"
#include "ui/shell/system_page_widget.h"
#include "ui/support/ui_program_folder.h"

namespace velloran::ui {
namespace {

CMyPropertySheet::Options noTray() {
    CMyPropertySheet::Options options;
    options.trayAvailable = true;
    return options;
}

// Scans column 0 of the station list row by row for an exact text match; the radio test polls it
// because rows appear only after a refresh or a finished download.
bool hasRow(RadioPage* page, const QString& name) {
    for (int r = 0; r < page->stationList()->rowCount(); ++r)
        if (page->stationList()->item(r, 0)->text() == name) return true;
    return false;
}

// qobject_cast yields nullptr both for an empty slot and for a page of another class, so each
// check proves the slot holds that exact page type.
TEST(ShellPages, TheSheetBuildsThePagesOfItsBrand) {
    uitest::UiProgramFolder folder("CORVANTH");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    EXPECT_NE(qobject_cast<SystemPageWidget*>(sheet.page(app::SheetPage::System)), nullptr);
    EXPECT_NE(qobject_cast<FileTypesPage*>(sheet.page(app::SheetPage::FileTypes)), nullptr);
    EXPECT_NE(qobject_cast<RadioPage*>(sheet.page(app::SheetPage::RadioList)), nullptr);
}

TEST(ShellPages, TheSystemPageHearsTheServersReportsThroughTheMainWindow) {
    uitest::UiProgramFolder folder("HALMERIX");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    auto* page = qobject_cast<SystemPageWidget*>(sheet.page(app::SheetPage::System));
    ASSERT_NE(page, nullptr);
    // Builds the 200-byte server-found record the receiver reads, with the address from offset 0
    // and the name from offset 100, both zero-padded.
    std::vector<uint8_t> entry(200, 0);
    std::memcpy(entry.data(), "10.0.0.2", 8);
    std::memcpy(entry.data() + 100, "Kitchen", 7);
    // The report goes through the sheet's own receiver before the page was ever shown, so it is
    // only kept in the lists until activation.
    sheet.core().receiver().onCopyData(app::kCopyDataServerFound, entry.data(), entry.size());

    sheet.tabs()->setCurrentWidget(page);  // shown at its first activation
    ASSERT_EQ(page->serverList()->topLevelItemCount(), 1);
    // A second identical report is not merged with the first; it adds its own row.
    sheet.core().receiver().onCopyData(app::kCopyDataServerFound, entry.data(), entry.size());
    EXPECT_EQ(page->serverList()->topLevelItemCount(), 2);  // and from then on at once
}

TEST(ShellPages, RadioChangedRefreshesTheListAndADropDownloadsAStation) {
    uitest::UiProgramFolder folder("HALMERIX");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    auto* page = qobject_cast<RadioPage*>(sheet.page(app::SheetPage::RadioList));
    ASSERT_NE(page, nullptr);
    sheet.tabs()->setCurrentWidget(page);

    // The playlist is written straight into the folder, so the list must not show it until the
    // change message is handled.
    folder.write("RadioList/Jazz.pls", "Title1=(a) Jazz\n");
    EXPECT_FALSE(hasRow(page, "Jazz.pls"));
    platform::WindowMessage changed;
    changed.msg = app::WM_RADIO_CHANGED;
    // WM_RADIO_CHANGED is handed straight to the sheet core's message handler, after which the
    // Jazz row has to be present.
    sheet.core().handleMessage(changed);
    EXPECT_TRUE(hasRow(page, "Jazz.pls"));

    testing::HttpServer server;
    // The local server answers /tune with a one-line playlist; the test expects the station to be
    // saved under that Title1 text without its parenthesised prefix, plus .pls.
    server.answer("/tune", testing::HttpAnswer::ok("Title1=(#1) Blues Hour\n"));
    DropWindow* drop = DropWindow::create(*app::currentBrandTraits());
    ASSERT_NE(drop, nullptr);
    // Wires the drop window to the sheet so that its linkDropped signal reaches the radio page.
    sheet.setDropWindow(drop);
    emit drop->linkDropped(QString::fromStdString(server.url("/tune?f=blues.pls")));
    // The download completes while the event loop turns, so both the new row and the tooltip are
    // polled for up to 60 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasRow(page, "Blues Hour.pls"); }, 60000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return drop->toolTip() == "Station added: Blues Hour.pls"; }, 60000))
        << drop->toolTip().toStdString();

    // A link to port 1 on the loopback address whose f parameter ends in upper-case .PLS; the test
    // expects it to be refused with the tooltip below.
    emit drop->linkDropped("http://127.0.0.1:1/x?f=upper.PLS");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return drop->toolTip().startsWith("Not a station playlist link"); }, 60000))
        << drop->toolTip().toStdString();
    // The drop window came from create() rather than the stack, so the test deletes it by hand.
    delete drop;
}

}  // namespace
}  // namespace velloran::ui
