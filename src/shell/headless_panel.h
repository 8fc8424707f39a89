// The control panel without a screen: the main window's core driven from a
// plain loop. The core registers the main window under the sheet's caption
// (so the server's reports reach it), launches and watches the server,
// closes its error pop-ups, and runs the Exit sequence when asked to stop.
// Services such as the folder change watcher plug in as PanelService.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/server_interface.h"
#include "shell/main_window_core.h"

namespace velloran::shell {

// The external request to exit, handled exactly like the Exit command.
using app::WM_REQUEST_EXIT;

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

class HeadlessPanel {
  public:
    HeadlessPanel(HeadlessPanelOptions options, ServerControlObserver* controlObserver,
                  ServerReportObserver* reportObserver);

    void addService(PanelService* service) { services_.push_back(service); }

    // Runs until `stop` becomes true or WM_REQUEST_EXIT arrives, then runs
    // Exit. Returns 0, or 1 when the main window cannot be registered.
    int run(const std::atomic<bool>& stop);

    MainWindowCore& core() { return core_; }
    ServerControl& control() { return core_.control(); }
    const ServerReportLists& lists() { return core_.lists(); }

  private:
    MainWindowCore core_;
    std::vector<PanelService*> services_;
};

}  // namespace velloran::shell
