// The System page's logic without its widgets: the server name with its
// rename (Apply), the rows of the server list and of the client table kept
// current by the server's reports, and the Update button's state and
// command. The Qt page mirrors the rows through SystemPageView.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/client_row.h"
#include "shell/server_lists.h"

namespace velloran::platform {
class Process;
}

namespace velloran::shell {

class LiveUpdate;

// Messages from the main window to the page (same wParam as the report).
inline constexpr uint32_t WM_SERVER_ANNOUNCE = 1174;  // 0x496, code 66
inline constexpr uint32_t WM_SERVER_GONE = 1184;      // 0x4A0, code 88
inline constexpr uint32_t WM_CLIENT_STATUS = 1344;    // 0x540, code 320

struct ServerRow {
    std::string name;     // column 0
    std::string address;  // column 1
    bool operator==(const ServerRow&) const = default;
};

// What the page's widgets show; every call comes after the model changed.
class SystemPageView {
  public:
    virtual ~SystemPageView() = default;
    virtual void serverRowsReset() {}
    virtual void serverRowAppended(size_t /*row*/) {}
    virtual void serverRowRemoved(size_t /*row*/) {}
    virtual void clientRowsReset() {}
    virtual void clientRowAppended(size_t /*row*/) {}
    virtual void clientRowUpdated(size_t /*row*/) {}  // columns 3 and 4 only
    virtual void clientRowRemoved(size_t /*row*/) {}
    virtual void nameChanged(const std::string& /*name*/) {}
    virtual void updateEnabledChanged(bool /*enabled*/) {}
    // A refused name: the warning ([MessageWords] "Invalid_Message_Words",
    // caption "Warning!"); the edit field then shows the last accepted name
    // and takes the focus.
    virtual void invalidName(const std::string& /*message*/) {}
};

class SystemPage {
  public:
    // Starts a server after a rename (not recorded as the last launch).
    using ServerStarter = std::function<bool()>;

    // `defaultName` "" = the current brand's page default; `nameFile` "" =
    // "ServerName.change" in the current directory.
    SystemPage(ServerReportLists& lists, ServerStarter startServer, std::string defaultName = {},
               std::string nameFile = {});
    ~SystemPage();

    void setView(SystemPageView* view) { view_ = view; }

    // Each time the page becomes active: Update off while a scan runs, the
    // name from "ServerName.change" (created with the default when missing),
    // and both tables rebuilt from the lists.
    void activate();

    // The forwarded reports. The first two act only on their own code.
    void serverAnnounce(uint64_t code, const ServerListEntry& entry);
    void serverGone(uint64_t code, const ServerListEntry& entry);
    void clientStatus(const ClientStatusRecord& record);

    // Apply: true when the name was valid, written and the server restarted.
    bool apply(const std::string& editedName);

    // Timer 2 (every 5000 ms): Update on when the catalogue is idle.
    void refreshTick();
    // The Update button: the live update. The updater's process stays with
    // the page.
    void update(LiveUpdate& liveUpdate);

    const std::string& name() const { return acceptedName_; }
    const std::string& defaultName() const { return defaultName_; }
    bool updateEnabled() const { return updateEnabled_; }
    const std::vector<ServerRow>& serverRows() const { return serverRows_; }
    const std::vector<ClientRowTexts>& clientRows() const { return clientRows_; }

  private:
    void setUpdateEnabled(bool enabled);

    ServerReportLists& lists_;
    ServerStarter startServer_;
    std::string defaultName_;
    std::string nameFile_;
    std::string acceptedName_;
    bool updateEnabled_ = true;
    SystemPageView* view_ = nullptr;
    std::vector<ServerRow> serverRows_;
    std::vector<ClientRowTexts> clientRows_;
    std::unique_ptr<platform::Process> updater_;
};

}  // namespace velloran::shell
