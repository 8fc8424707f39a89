/*
 * Runs the main window core without a visible screen. run registers the window, starts the
 * services and launches the core. It then loops, firing the core's timers by deadline and
 * dispatching one message at a time, until the core ends or the stop flag is set. Finally it runs
 * the core's exit and stops, in reverse order, the services that started.
 */
#include "shell/headless_panel.h"

#include "app/server_interface.h"

#include <algorithm>

namespace velloran::shell {

namespace {

// How often the stop flag is looked at while no message arrives.
constexpr std::chrono::milliseconds kStopPoll{100};

// Only the caption and server options reach the core, under the headless class that the hand-over
// client also searches for.
MainWindowOptions coreOptions(HeadlessPanelOptions options) {
    MainWindowOptions core;
    core.caption = std::move(options.caption);
    core.windowClass = app::kHeadlessPanelClass;
    core.server = std::move(options.server);
    return core;
}

}  // namespace

HeadlessPanel::HeadlessPanel(HeadlessPanelOptions options, ServerControlObserver* controlObserver,
                             ServerReportObserver* reportObserver)
    : core_(coreOptions(std::move(options)), controlObserver, reportObserver) {}

int HeadlessPanel::run(const std::atomic<bool>& stop) {
    if (!core_.registerWindow()) return 1;

    std::vector<PanelService*> started;
    // A service whose start fails is left out of started and is therefore never stopped.
    for (PanelService* service : services_)
        if (service->start()) started.push_back(service);

    // The window timers as deadlines: each one is set again after its work,
    // with the same period.
    using Clock = std::chrono::steady_clock;
    struct Due {
        MainTimerSpec spec;
        Clock::time_point at;
    };
    core_.launch();
    std::vector<Due> timers;
    for (const MainTimerSpec& spec : core_.timers())
        timers.push_back({spec, Clock::now() + spec.period});

    auto handler = [this](const platform::WindowMessage& m) { return core_.handleMessage(m); };
    while (!core_.ended() && !stop.load()) {
        for (Due& due : timers) {
            if (Clock::now() < due.at) continue;
            core_.timerFired(due.spec.id);
            // Rescheduled from the time the work finished, so a slow tick pushes the next one back
            // rather than queueing catch-up firings.
            due.at = Clock::now() + due.spec.period;
        }
        auto next = Clock::now() + kStopPoll;
        for (const Due& due : timers) next = std::min(next, due.at);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        // Zero covers a deadline already passed; kStopPoll caps the wait so the stop flag is
        // noticed within 100 ms.
        wait = std::clamp(wait, std::chrono::milliseconds(0), kStopPoll);
        core_.endpoint()->dispatchOne(handler, wait);
    }
    core_.exit();

    std::reverse(started.begin(), started.end());
    for (PanelService* service : started) service->stop();
    return 0;
}

}  // namespace velloran::shell
