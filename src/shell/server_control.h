// Control of the media server process: the launch when the main window is
// created, the watchdog that relaunches it, and Exit. The caller owns the
// timers (window timers in the desktop program, a plain loop in
// `velloran-cli serve`) and calls in on the main thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/live_update.h"

namespace velloran::platform {
class Process;
}

namespace velloran::shell {

inline constexpr int kTerminateExitCode = 33;
inline constexpr std::chrono::milliseconds kWatchdogPeriod{5000};
inline constexpr std::chrono::milliseconds kPopupCloserPeriod{1000};

class ServerControlObserver {
  public:
    virtual ~ServerControlObserver() = default;
    virtual void removeTrayIcon() {}
    // Exit is done: end the main window's loop with this result.
    virtual void endMainLoop(int /*result*/) {}
    // A server process was started (by the launch, the watchdog or a rename).
    virtual void serverStarted(int /*pid*/) {}
    virtual void serverStartFailed() {}
    // The watchdog found no server window and is about to start a new server:
    // why. `exitCode` is set when the last server ended (`signal` then names
    // the signal that ended it, 0 when it exited); nullopt when it still runs
    // without a window (a hung server) or none was started.
    virtual void serverMissing(int /*pid*/, std::optional<int> /*exitCode*/, int /*signal*/) {}
    virtual void updaterStarted(int /*pid*/) {}
};

struct ServerControlOptions {
    std::string serverCommandLine;                               // "" = "VararAderav"
    std::chrono::milliseconds watchdogPeriod = kWatchdogPeriod;  // tests shorten it
    std::string liveUpdateFolder;                                // "" = app::LiveUpdateFolder()
    // "" = the server writes to our standard output and error. Otherwise its
    // standard error is appended to this file and its standard output (which
    // repeats what it logs there itself) is discarded.
    std::string serverLogFile;
};

class ServerControl {
  public:
    explicit ServerControl(ServerControlOptions options = {},
                           ServerControlObserver* observer = nullptr);
    ~ServerControl();
    ServerControl(const ServerControl&) = delete;
    ServerControl& operator=(const ServerControl&) = delete;

    std::chrono::milliseconds watchdogPeriod() const { return options_.watchdogPeriod; }
    // The command line of later starts (tests use one that cannot start).
    void setServerCommandLine(std::string commandLine) {
        options_.serverCommandLine = std::move(commandLine);
    }

    // Starts the server (unconditionally: a server left running was closed at
    // start-up) and writes the live-update settings. The caller then starts
    // the watchdog timer, and the pop-up closer when popupCloserEnabled().
    void launch();

    // Timer 0: relaunch the server when its window is missing (a failed
    // start terminates the previous process with exit code 33); on the first
    // tick, the automatic live-update check for TAVRO.
    void watchdogTick();

    // Exit: tray icon, "ServerExitFlag" = 1, close (or terminate) the server
    // and the updater, ExitRequested, end of the main loop.
    void exit();

    // Starts a server whose process is not recorded as the last launch (the
    // rename starts one this way). It is still reaped when it ends.
    bool startUnrecordedServer();

    // The process of the last launch (nullptr when none started).
    platform::Process* serverProcess() const { return server_.get(); }
    platform::Process* updaterProcess() const { return updater_.get(); }
    const std::string& liveUpdateTitle() const { return liveUpdateTitle_; }
    LiveUpdate& liveUpdate() { return liveUpdate_; }

    // Waits for the last launched server to end (after exit()); its exit
    // code, or nullopt when it did not end in time.
    std::optional<int> waitForServer(std::chrono::milliseconds timeout);

  private:
    std::unique_ptr<platform::Process> startServer();
    void reapEnded();

    ServerControlOptions options_;
    ServerControlObserver* observer_;
    LiveUpdate liveUpdate_;
    std::string liveUpdateTitle_ = "NULL";
    bool firstTickDone_ = false;
    std::unique_ptr<platform::Process> server_;
    std::unique_ptr<platform::Process> updater_;
    // Processes that are not the last launch, kept only to be reaped.
    std::vector<std::unique_ptr<platform::Process>> others_;
};

}  // namespace velloran::shell
