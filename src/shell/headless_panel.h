// The control panel without a screen: the main window's message handling
// and timers in a plain loop. It registers the main window under the sheet's
// caption (so the server's reports reach it), launches and watches the
// server, closes its error pop-ups, and runs the Exit sequence when asked to
// stop. Services such as the folder change watcher plug in as PanelService.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "shell/server_control.h"
#include "shell/server_reports.h"

namespace velloran::shell {

// The external request to exit, handled exactly like the Exit command.
inline constexpr uint32_t WM_REQUEST_EXIT = 1494;  // 0x5D6

// Work that runs beside the panel for its whole life (started before the
// server is launched, stopped after Exit).
class PanelService {
  public:
    virtual ~PanelService() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
};

struct HeadlessPanelOptions {
    std::string caption;  // the main window's title: [PropertySheet] "Title"
    ServerControlOptions server;
};

class HeadlessPanel : private ServerControlObserver {
  public:
    HeadlessPanel(HeadlessPanelOptions options, ServerControlObserver* controlObserver,
                  ServerReportObserver* reportObserver);

    void addService(PanelService* service) { services_.push_back(service); }

    // Runs until `stop` becomes true or WM_REQUEST_EXIT arrives, then runs
    // Exit. Returns 0, or 1 when the main window cannot be registered.
    int run(const std::atomic<bool>& stop);

    ServerControl& control() { return control_; }
    const ServerReportLists& lists() const { return lists_; }

  private:
    void removeTrayIcon() override;
    void endMainLoop(int result) override;
    void serverStarted(int pid) override;
    void serverStartFailed() override;
    void updaterStarted(int pid) override;
    void serverMissing(int pid, std::optional<int> exitCode, int signal) override;

    HeadlessPanelOptions options_;
    ServerControlObserver* controlObserver_;
    ServerReportLists lists_;
    ServerReportReceiver receiver_;
    ServerControl control_;
    std::vector<PanelService*> services_;
    bool loopEnded_ = false;
};

}  // namespace velloran::shell
