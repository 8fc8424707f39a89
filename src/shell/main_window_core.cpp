/*
 * Routes the main window's bus traffic and timers to the parts that handle them. A message fetched
 * by dispatchPending reaches handleMessage, which hands WM_COPYDATA either to the catalogue
 * handover or to the report receiver, and passes the hide, show and radio requests to the view.
 * The server control reports back through the private observer methods, which forward each event
 * to the outside observer. endMainLoop also sets ended_, and from then on timer ticks and exit
 * requests do nothing. dispatchPending does no work until registerWindow has made the endpoint.
 */
#include "shell/main_window_core.h"

#include "app/server_interface.h"
#include "shell/handover/handover_wire.h"

namespace velloran::shell {

// Members are built in declaration order, so options_ already holds the moved options when
// control_ reads options_.server, and lists_ exists before receiver_ takes it.
MainWindowCore::MainWindowCore(MainWindowOptions options, ServerControlObserver* controlObserver,
                               ServerReportObserver* reportObserver)
    : options_(std::move(options)),
      controlObserver_(controlObserver),
      receiver_(lists_, reportObserver),
      control_(options_.server, this) {
    // -1 is resolved here once from the language file, so timers() only ever sees 0 or 1.
    if (options_.hideServerErrorPopup < 0)
        options_.hideServerErrorPopup = popupCloserEnabled() ? 1 : 0;
}

MainWindowCore::~MainWindowCore() = default;

bool MainWindowCore::registerWindow() {
    // Repeat calls keep the existing handover and endpoint; a failed create leaves endpoint_ null,
    // so a later call tries again.
    if (!handover_) {
        handover_ = std::make_unique<handover::CatalogueHandover>();
        // Passes on a runner that was set before the window was registered.
        handover_->setRunner(catalogueRunner_);
    }
    if (!endpoint_)
        endpoint_ = platform::WindowEndpoint::create(options_.caption, options_.windowClass);
    return endpoint_ != nullptr;
}

void MainWindowCore::setCatalogueRunner(catalogue::page::CatalogueRequestRunner* runner) {
    catalogueRunner_ = runner;
    if (handover_) handover_->setRunner(runner);
}

int MainWindowCore::dispatchPending() {
    if (!endpoint_) return 0;
    return endpoint_->dispatchPending(
        [this](const platform::WindowMessage& message) { return handleMessage(message); });
}

int64_t MainWindowCore::handleMessage(const platform::WindowMessage& message) {
    switch (message.msg) {
        case platform::WM_COPYDATA:
            if (handover::isHandoverMessage(message.copyDataId)) {
                // Before registerWindow there is no handover, and handed-over commands are
                // answered with kNoCataloguePage.
                return handover_ ? handover_->onCopyData(message.copyDataId, message.data.data(),
                                                         message.data.size())
                                 : int64_t(handover::kNoCataloguePage);
            }
            return receiver_.onCopyData(message.wParam, message.data.data(), message.data.size());
        case app::WM_REQUEST_EXIT:
            exit();
            return 0;
        case app::WM_REQUEST_HIDE:
            // Hidden as by the close box; a direct call, never a message to
            // this window itself (a send would wait for its own loop).
            if (view_) view_->hideRequested();
            return 0;
        case app::WM_REQUEST_SHOW:
            if (view_) view_->showRequested();
            return 0;
        case app::WM_RADIO_CHANGED:
            if (view_) view_->radioChanged();
            return 0;
        default:
            return 0;
    }
}

void MainWindowCore::launch() {
    control_.launch();
}

std::vector<MainTimerSpec> MainWindowCore::timers() const {
    std::vector<MainTimerSpec> specs{{MainTimer::Watchdog, control_.watchdogPeriod()}};
    if (options_.hideServerErrorPopup == 1)
        specs.push_back({MainTimer::PopupCloser, kPopupCloserPeriod});
    return specs;
}

void MainWindowCore::timerFired(MainTimer timer) {
    // Ticks are dropped once endMainLoop has set ended_.
    if (ended_) return;
    switch (timer) {
        case MainTimer::Watchdog:
            control_.watchdogTick();
            break;
        case MainTimer::PopupCloser:
            popupCloser_.tick();
            break;
    }
}

void MainWindowCore::exit() {
    if (ended_) return;
    control_.exit();
}

void MainWindowCore::removeTrayIcon() {
    if (controlObserver_) controlObserver_->removeTrayIcon();
}
// Set before the observer hears of it, so exit() and timerFired() are no-ops from then on.
void MainWindowCore::endMainLoop(int result) {
    ended_ = true;
    if (controlObserver_) controlObserver_->endMainLoop(result);
}
void MainWindowCore::serverStarted(int pid) {
    if (controlObserver_) controlObserver_->serverStarted(pid);
}
void MainWindowCore::serverStartFailed() {
    if (controlObserver_) controlObserver_->serverStartFailed();
}
void MainWindowCore::updaterStarted(int pid) {
    if (controlObserver_) controlObserver_->updaterStarted(pid);
}
void MainWindowCore::serverMissing(int pid, std::optional<int> exitCode, int signal) {
    if (controlObserver_) controlObserver_->serverMissing(pid, exitCode, signal);
}

}  // namespace velloran::shell
