// The main window without a toolkit: its endpoint on the window bus (under
// the sheet's caption, so the server's reports and other programs' requests
// reach it), the handling of the messages that arrive there, the server
// control with its two timers, and Exit. The headless panel drives it from a
// plain loop, the desktop sheet from the Qt event loop; neither copies any of
// it.
#pragma once

#include "app/server_interface.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_bus.h"
#include "shell/handover/catalogue_handover.h"
#include "shell/popup_closer.h"
#include "shell/server_control.h"
#include "shell/server_lists.h"
#include "shell/server_reports.h"

namespace velloran::shell {

// The main window's timers (window timer ids).
enum class MainTimer { Watchdog = 0, PopupCloser = 10 };

struct MainTimerSpec {
    MainTimer id;
    std::chrono::milliseconds period;
};

// What the front does on the core's behalf. Every call comes on the thread
// that dispatches the window's messages (the UI thread).
class MainWindowView {
  public:
    virtual ~MainWindowView() = default;
    // WM_REQUEST_HIDE: hide the main window, as its close box does.
    virtual void hideRequested() {}
    // WM_REQUEST_SHOW: show it again in its last size state.
    virtual void showRequested() {}
    // WM_RADIO_CHANGED: a radio link was dropped; the radio list reloads.
    virtual void radioChanged() {}
};

struct MainWindowOptions {
    std::string caption;  // the main window's title: [PropertySheet] "Title"
    std::string windowClass = app::kMainWindowClass;
    ServerControlOptions server;
    // Timer 10 runs only when the language file's switch is 1; -1 reads it.
    int hideServerErrorPopup = -1;
};

class MainWindowCore : private ServerControlObserver {
  public:
    // The observers (may be null) hear about the server control's events and
    // the reports; `view` about the requests for the window.
    MainWindowCore(MainWindowOptions options, ServerControlObserver* controlObserver = nullptr,
                   ServerReportObserver* reportObserver = nullptr);
    ~MainWindowCore() override;
    MainWindowCore(const MainWindowCore&) = delete;
    MainWindowCore& operator=(const MainWindowCore&) = delete;

    void setView(MainWindowView* view) { view_ = view; }
    // What runs the catalogue commands velloran-cli hands over (the Shared
    // Folder page's core, or the headless panel's catalogue keeper); null =
    // such commands are declined. Call on the window's thread.
    void setCatalogueRunner(catalogue::page::CatalogueRequestRunner* runner);

    // Registers the window on the bus; false when it cannot be registered.
    bool registerWindow();
    platform::WindowEndpoint* endpoint() const { return endpoint_.get(); }
    // Handles every message pending on the window now (the front calls it when
    // endpoint()->fd() is readable).
    int dispatchPending();
    // One message: the WM_COPYDATA reports and handed-over catalogue
    // commands, the exit, hide, show and radio requests. Returns the
    // handler's result.
    int64_t handleMessage(const platform::WindowMessage& message);

    // Launches the server (the window was just created). The front then starts
    // the timers that timers() lists.
    void launch();
    std::vector<MainTimerSpec> timers() const;
    void timerFired(MainTimer timer);

    // Exit: tray icon gone, exit flag, server and updater closed, the main
    // loop ended (the control observer's endMainLoop). Runs once.
    void exit();
    bool ended() const { return ended_; }

    ServerControl& control() { return control_; }
    ServerReportReceiver& receiver() { return receiver_; }
    ServerReportLists& lists() { return lists_; }
    const MainWindowOptions& options() const { return options_; }

  private:
    void removeTrayIcon() override;
    void endMainLoop(int result) override;
    void serverStarted(int pid) override;
    void serverStartFailed() override;
    void updaterStarted(int pid) override;
    void serverMissing(int pid, std::optional<int> exitCode, int signal) override;

    MainWindowOptions options_;
    ServerControlObserver* controlObserver_;
    MainWindowView* view_ = nullptr;
    ServerReportLists lists_;
    ServerReportReceiver receiver_;
    ServerControl control_;
    PopupCloser popupCloser_;
    catalogue::page::CatalogueRequestRunner* catalogueRunner_ = nullptr;
    // Made with the window: only a registered window hears requests.
    std::unique_ptr<handover::CatalogueHandover> handover_;
    std::unique_ptr<platform::WindowEndpoint> endpoint_;
    bool ended_ = false;
};

}  // namespace velloran::shell
