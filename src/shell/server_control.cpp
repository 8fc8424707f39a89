/*
 * Starts the media server, keeps it alive and shuts it down together with the updater. launch()
 * records the started process in server_. Each watchdogTick() first reaps ended children, then
 * checks for the server's window and starts a replacement when there is none. A replaced process
 * moves into others_, so it is still reaped later. exit() asks the server and updater windows to
 * close, or terminates their processes when no window is found, and then has the observer end the
 * main loop.
 */
#include "shell/server_control.h"

#include <algorithm>

#include "app/brand.h"
#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/process.h"
#include "platform/window_bus.h"

namespace velloran::shell {

namespace {

std::optional<platform::WindowRef> serverWindow() {
    return platform::findWindow({}, app::kServerWindowTitle);
}

}  // namespace

ServerControl::ServerControl(ServerControlOptions options, ServerControlObserver* observer)
    : options_(std::move(options)), observer_(observer), liveUpdate_(options_.liveUpdateFolder) {
    // An empty command line and a period of zero or less fall back to the defaults, so a
    // default-built options struct still yields a working controller.
    if (options_.serverCommandLine.empty()) options_.serverCommandLine = app::kServerCommandLine;
    if (options_.watchdogPeriod.count() <= 0) options_.watchdogPeriod = kWatchdogPeriod;
}

ServerControl::~ServerControl() = default;

std::unique_ptr<platform::Process> ServerControl::startServer() {
    platform::StartOptions start;  // this program's folder and environment, normal priority
    // With a log file, the server's standard output is discarded and its standard error goes to
    // that file; without one, both are inherited.
    if (!options_.serverLogFile.empty()) {
        start.standardOutput = "/dev/null";
        start.standardError = options_.serverLogFile;
    }
    auto process = platform::Process::start(options_.serverCommandLine, start);
    // The observer hears of every start attempt: the pid on success, a failure otherwise. The
    // process, or null, goes back to the caller, which decides where to keep it.
    if (observer_) {
        if (process)
            observer_->serverStarted(process->pid());
        else
            observer_->serverStartFailed();
    }
    return process;
}

void ServerControl::reapEnded() {
    // A child that ended stays a zombie until it is waited for, and a zombie
    // would still look alive to the window lookup.
    if (server_) server_->running();
    if (updater_) updater_->running();
    // others_ keeps only the processes that still run, so it does not grow with each replaced or
    // unrecorded server.
    std::erase_if(others_,
                  [](const std::unique_ptr<platform::Process>& p) { return !p->running(); });
}

void ServerControl::launch() {
    // server_ is overwritten even when the start failed (null). The watchdog's next tick then
    // finds no window and starts one.
    server_ = startServer();
    liveUpdate_.rememberPreviousRun();
    liveUpdate_.writeSettings(&liveUpdateTitle_);
}

void ServerControl::watchdogTick() {
    reapEnded();
    // The window, not the process, counts as a live server, so a process that runs without a
    // window is replaced as well.
    if (!serverWindow()) {
        if (observer_) {
            // Three cases: no launch gives pid 0; a running process gives its pid with no exit
            // code; an ended one gives its exit code and signal.
            if (!server_)
                observer_->serverMissing(0, std::nullopt, 0);
            else if (server_->running())
                observer_->serverMissing(server_->pid(), std::nullopt, 0);
            else
                observer_->serverMissing(server_->pid(), server_->exitCode(), server_->endSignal());
        }
        auto process = startServer();
        // On success, the old process moves to others_ so it is still reaped. On failure, it stays
        // in server_ and is terminated with exit code 33, and the next tick tries again.
        if (process) {
            if (server_) others_.push_back(std::move(server_));
            server_ = std::move(process);
        } else if (server_) {
            server_->terminate(kTerminateExitCode);
        }
    }
    // firstTickDone_ limits the live-update check to the first tick, and only for the brand tested
    // here; updater_ is set only when a process came back.
    if (!firstTickDone_) {
        firstTickDone_ = true;
        if (app::isBrand(app::Brand::Tavro)) {
            if (auto updater = liveUpdate_.automaticCheck(&liveUpdateTitle_)) {
                if (observer_) observer_->updaterStarted(updater->pid());
                updater_ = std::move(updater);
            }
        }
    }
}

// The process goes to others_, so server_ and the watchdog's reports keep referring to the last
// launch.
bool ServerControl::startUnrecordedServer() {
    reapEnded();
    auto process = startServer();
    if (!process) return false;
    others_.push_back(std::move(process));
    return true;
}

void ServerControl::exit() {
    if (observer_) observer_->removeTrayIcon();
    app::writeServerExitFlag(true);
    // The exit flag is written before the server is asked to close.
    if (auto window = serverWindow()) {
        platform::postMessage(*window, platform::WM_CLOSE, 0, 0);
    } else if (server_) {
        server_->terminate(kTerminateExitCode);
    }
    std::optional<platform::WindowRef> updaterWindow;
    // liveUpdateTitle_ starts as "NULL"; the updater window is only searched for when the title is
    // not empty.
    if (!liveUpdateTitle_.empty()) updaterWindow = platform::findWindow({}, liveUpdateTitle_);
    if (updaterWindow) {
        platform::postMessage(*updaterWindow, platform::WM_QUIT, 0, 0);
    } else if (updater_) {
        updater_->terminate(kTerminateExitCode);
    }
    // ExitRequested is set before the observer ends the main loop with result 1.
    app::ExitRequested = 1;
    if (observer_) observer_->endMainLoop(1);
}

std::optional<int> ServerControl::waitForServer(std::chrono::milliseconds timeout) {
    // nullopt covers both no launch and a wait that timed out.
    if (!server_) return std::nullopt;
    return server_->wait(timeout);
}

}  // namespace velloran::shell
