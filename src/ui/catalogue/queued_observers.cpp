/*
 * Each override copies its arguments into a lambda together with the target pointer and posts it
 * to the context object through a queued invocation. The worker's call returns at once, and the
 * target runs later on the context's thread. Watch reports are posted only when a watch target was
 * given. The publish status is shown through the scan target's status text.
 */
#include "ui/catalogue/queued_observers.h"

#include <QMetaObject>

namespace velloran::ui {

using catalogue::scan::ScanLabel;
using catalogue::scan::ScanProgress;

QueuedScanObserver::QueuedScanObserver(QObject* context, catalogue::scan::ScanObserver* scan,
                                       catalogue::watch::WatchObserver* watch)
    : context_(context), scan_(scan), watch_(watch) {}

// With a functor and Qt::QueuedConnection, the call is put on the event queue of the context's
// thread and runs there. The calling thread never waits for it to run.
template <typename F>
void QueuedScanObserver::post(F call) {
    QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
}

void QueuedScanObserver::setButtonsEnabled(bool enabled) {
    post([s = scan_, enabled] { s->setButtonsEnabled(enabled); });
}
void QueuedScanObserver::setCancelVisible(bool visible) {
    post([s = scan_, visible] { s->setCancelVisible(visible); });
}
void QueuedScanObserver::setAnimationPlaying(bool playing) {
    post([s = scan_, playing] { s->setAnimationPlaying(playing); });
}
void QueuedScanObserver::setScanLabel(ScanLabel label) {
    post([s = scan_, label] { s->setScanLabel(label); });
}
void QueuedScanObserver::showServerStatus() {
    post([s = scan_] { s->showServerStatus(); });
}
void QueuedScanObserver::setStatusText(const std::string& text) {
    // The string is captured by value because the caller's reference may be gone by the time the
    // queued call runs. The vector, path and reason arguments below are copied the same way.
    post([s = scan_, text] { s->setStatusText(text); });
}
void QueuedScanObserver::repaint() {
    post([s = scan_] { s->repaint(); });
}
void QueuedScanObserver::sharedFolderListed(const std::string& path) {
    post([s = scan_, path] { s->sharedFolderListed(path); });
}
void QueuedScanObserver::scanProgress(const ScanProgress& progress) {
    // The whole progress record is copied, so the worker may go on changing its own record
    // meanwhile.
    post([s = scan_, progress] { s->scanProgress(progress); });
}
void QueuedScanObserver::requestMainWindowHidden(bool hidden) {
    post([s = scan_, hidden] { s->requestMainWindowHidden(hidden); });
}
void QueuedScanObserver::setUpgradeDialogOpen(bool open) {
    post([s = scan_, open] { s->setUpgradeDialogOpen(open); });
}
void QueuedScanObserver::upgradeNotice(const std::string& text) {
    post([s = scan_, text] { s->upgradeNotice(text); });
}
void QueuedScanObserver::sharedFoldersUnreachable(const std::vector<std::string>& folders) {
    post([s = scan_, folders] { s->sharedFoldersUnreachable(folders); });
}
void QueuedScanObserver::showUpgradeFinished() {
    post([s = scan_] { s->showUpgradeFinished(); });
}
void QueuedScanObserver::jobFinished() {
    post([s = scan_] { s->jobFinished(); });
}

// The per-path calls of a burst stay on the watcher's thread; the burst's
// publish comes through.
void QueuedScanObserver::burstPublished(long paths, bool serverNotified) {
    // The watch target is optional in the constructor, so with none these reports are dropped
    // here.
    if (watch_)
        post([w = watch_, paths, serverNotified] { w->burstPublished(paths, serverNotified); });
}
void QueuedScanObserver::watchProblem(const std::string& folder, const std::string& reason,
                                      long others) {
    if (watch_)
        post([w = watch_, folder, reason, others] { w->watchProblem(folder, reason, others); });
}
void QueuedScanObserver::changesLost(const std::string& folder) {
    if (watch_) post([w = watch_, folder] { w->changesLost(folder); });
}
void QueuedScanObserver::publishStatus(const std::string& text) {
    // The deletes' publish reuses the scan target's status line rather than a call of its own.
    post([s = scan_, text] { s->setStatusText(text); });
}

}  // namespace velloran::ui
