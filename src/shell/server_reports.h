// The main window's reception of the server's WM_COPYDATA reports: code 66
// (a server was found), 88 (a server left) and 320 (a client transfer). While
// the System page exists the reports go to it; otherwise the lists are
// updated directly, so the page shows them when it first opens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/server_lists.h"

namespace velloran::shell {

class SystemPage;

// Told about every report after it was applied (the headless panel prints
// them); refused() for a payload shorter than its record or an unknown code.
class ServerReportObserver {
  public:
    virtual ~ServerReportObserver() = default;
    virtual void serverAnnounced(const ServerListEntry& /*entry*/) {}
    virtual void serverGone(const ServerListEntry& /*entry*/) {}
    virtual void clientStatus(const ClientStatusRecord& /*record*/) {}
    virtual void refused(uint64_t /*code*/, size_t /*payloadSize*/) {}
};

class ServerReportReceiver {
  public:
    explicit ServerReportReceiver(ServerReportLists& lists = serverReportLists(),
                                  ServerReportObserver* observer = nullptr);

    // The page's window exists from setSystemPage(page) to setSystemPage(nullptr).
    void setSystemPage(SystemPage* page) { page_ = page; }
    void setObserver(ServerReportObserver* observer) { observer_ = observer; }

    // WM_COPYDATA: `code` is the message's wParam, `data` the copy-data
    // block's bytes. Returns the handler's result, 1.
    int64_t onCopyData(uint64_t code, const uint8_t* data, size_t size);

  private:
    ServerReportLists& lists_;
    ServerReportObserver* observer_;
    SystemPage* page_ = nullptr;
};

}  // namespace velloran::shell
