/*
 * Builds the fixed-size byte records for the control panel and delivers them as WM_COPYDATA to its
 * main window. The builders zero-fill a buffer, then copy text and little-endian numbers to fixed
 * offsets. panelWindowTitle reads the panel's title from its language files. sendReport searches
 * for a window with that title and keeps polling until a deadline passes or cancel says stop.
 */
#include "server/reports.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_bus.h"

namespace velloran::server {

namespace {

void putText(std::vector<uint8_t>& buffer, size_t offset, size_t field, const std::string& text) {
    // At most field - 1 bytes are copied, so the last byte of each field keeps the zero of the
    // fresh buffer and the text stays NUL-terminated: a 150-byte address in a 100-byte field keeps
    // 99 bytes.
    size_t n = std::min(text.size(), field - 1);
    std::memcpy(buffer.data() + offset, text.data(), n);
}

void putLe(std::vector<uint8_t>& buffer, size_t offset, uint64_t value, int bytes) {
    // Least significant byte first: 0x0102 written with bytes = 2 gives 02 01.
    for (int i = 0; i < bytes; ++i) buffer[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> serverListEntryBytes(const std::string& address, const std::string& name) {
    std::vector<uint8_t> bytes(200, 0);
    putText(bytes, 0, 100, address);
    putText(bytes, 100, 100, name);
    return bytes;
}

std::vector<uint8_t> clientStatusBytes(const std::string& address, const std::string& file,
                                       uint64_t size, uint64_t position, uint32_t state) {
    std::vector<uint8_t> bytes(2068, 0);
    putText(bytes, 0, 1024, address);
    putText(bytes, 1024, 1024, file);
    putLe(bytes, 2048, size, 8);
    putLe(bytes, 2056, position, 8);
    putLe(bytes, 2064, state, 4);
    return bytes;
}

std::string panelWindowTitle() {
    std::string dir = platform::currentDirectory();
    // When language.ini or its key is missing, the number defaults to "0", which selects
    // language_configure0.ini.
    std::string n = platform::iniReadString(platform::joinPath(dir, "language.ini"),
                                            "LanguageSelection", "Language", "0", 512);
    std::string languageFile =
        platform::joinPath(platform::joinPath(dir, "language"), "language_configure" + n + ".ini");
    return platform::iniReadString(languageFile, "PropertySheet", "Title", "Can't find this string",
                                   80);
}

bool sendReport(const std::string& panelTitle, uint64_t code, const std::vector<uint8_t>& payload,
                int findTimeoutMs, const std::function<bool()>& cancel) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(findTimeoutMs);
    for (;;) {
        // The panel's main window, not a pop-up that has the same title.
        for (const platform::WindowRef& panel : platform::findWindows({}, panelTitle)) {
            if (!platform::equalsIgnoreCase(panel.className, app::kMainWindowClass) &&
                !platform::equalsIgnoreCase(panel.className, app::kHeadlessPanelClass))
                continue;
            auto result = platform::sendCopyData(panel, code, code, payload.data(), payload.size(),
                                                 std::chrono::seconds(5));
            // The first window whose class matches ends the search, whether or not it answered;
            // further matches are not tried.
            return result.has_value();
        }
        // Checked only after a search found nothing, so a window already present is used even with
        // a zero timeout; otherwise the search repeats every 50 ms.
        if (std::chrono::steady_clock::now() >= deadline || (cancel && cancel())) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace velloran::server
