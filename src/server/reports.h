// The server's reports to the control panel's main window: WM_COPYDATA with
// the code in wParam and the record's exact bytes as the payload.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velloran::server {

inline constexpr uint64_t kCodeServerAnnounce = 66;
inline constexpr uint64_t kCodeServerGone = 88;
inline constexpr uint64_t kCodeClientStatus = 320;

// 200 bytes: address 0-99, name 100-199, each NUL-terminated (cut to 99 bytes).
std::vector<uint8_t> serverListEntryBytes(const std::string& address, const std::string& name);
// 2068 bytes: address 0-1023, file 1024-2047, size and position (64-bit, low
// half first), state (32-bit).
std::vector<uint8_t> clientStatusBytes(const std::string& address, const std::string& file,
                                       uint64_t size, uint64_t position, uint32_t state);

// The control panel's main window title: [PropertySheet] "Title" of the
// language file that "language.ini" selects.
std::string panelWindowTitle();

// Sends one report; waits up to `findTimeoutMs` for the main window to
// appear, unless `cancel` becomes true. False when it was not found or did
// not answer.
bool sendReport(const std::string& panelTitle, uint64_t code, const std::vector<uint8_t>& payload,
                int findTimeoutMs, const std::function<bool()>& cancel = {});

}  // namespace velloran::server
