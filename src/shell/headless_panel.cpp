#include "shell/headless_panel.h"

#include <algorithm>

#include "platform/window_bus.h"
#include "shell/popup_closer.h"

namespace velloran::shell {

namespace {

constexpr char kWindowClass[] = "VelloranHeadlessPanel";
// How often the stop flag is looked at while no message arrives.
constexpr std::chrono::milliseconds kStopPoll{100};

}  // namespace

HeadlessPanel::HeadlessPanel(HeadlessPanelOptions options, ServerControlObserver* controlObserver,
                             ServerReportObserver* reportObserver)
    : options_(std::move(options)),
      controlObserver_(controlObserver),
      receiver_(lists_, reportObserver),
      control_(options_.server, this) {}

void HeadlessPanel::removeTrayIcon() {
    if (controlObserver_) controlObserver_->removeTrayIcon();
}
void HeadlessPanel::endMainLoop(int result) {
    loopEnded_ = true;
    if (controlObserver_) controlObserver_->endMainLoop(result);
}
void HeadlessPanel::serverStarted(int pid) {
    if (controlObserver_) controlObserver_->serverStarted(pid);
}
void HeadlessPanel::serverStartFailed() {
    if (controlObserver_) controlObserver_->serverStartFailed();
}
void HeadlessPanel::updaterStarted(int pid) {
    if (controlObserver_) controlObserver_->updaterStarted(pid);
}
void HeadlessPanel::serverMissing(int pid, std::optional<int> exitCode, int signal) {
    if (controlObserver_) controlObserver_->serverMissing(pid, exitCode, signal);
}

int HeadlessPanel::run(const std::atomic<bool>& stop) {
    auto window = platform::WindowEndpoint::create(options_.caption, kWindowClass);
    if (!window) return 1;

    std::vector<PanelService*> started;
    for (PanelService* service : services_)
        if (service->start()) started.push_back(service);

    using Clock = std::chrono::steady_clock;
    control_.launch();
    const bool closePopups = popupCloserEnabled();
    PopupCloser closer;
    auto nextWatchdog = Clock::now() + control_.watchdogPeriod();
    auto nextPopupCheck = Clock::now() + kPopupCloserPeriod;
    bool exitRequested = false;

    auto handler = [&](const platform::WindowMessage& message) -> int64_t {
        switch (message.msg) {
            case platform::WM_COPYDATA:
                return receiver_.onCopyData(message.wParam, message.data.data(),
                                            message.data.size());
            case WM_REQUEST_EXIT:
                exitRequested = true;
                return 0;
            default:
                return 0;
        }
    };

    while (!loopEnded_ && !exitRequested && !stop.load()) {
        auto now = Clock::now();
        if (now >= nextWatchdog) {
            control_.watchdogTick();
            nextWatchdog = Clock::now() + control_.watchdogPeriod();
        }
        if (closePopups && now >= nextPopupCheck) {
            closer.tick();
            nextPopupCheck = Clock::now() + kPopupCloserPeriod;
        }
        auto next = closePopups ? std::min(nextWatchdog, nextPopupCheck) : nextWatchdog;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        wait = std::clamp(wait, std::chrono::milliseconds(0), kStopPoll);
        window->dispatchOne(handler, wait);
    }
    if (!loopEnded_) control_.exit();

    std::reverse(started.begin(), started.end());
    for (PanelService* service : started) service->stop();
    return 0;
}

}  // namespace velloran::shell
