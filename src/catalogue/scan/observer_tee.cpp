/*
 * Forwards every observer call unchanged through both(), which calls the first observer and then
 * the second and skips a null one. Nothing is stored or altered here, so each observer sees the
 * job's calls in the same order, and the first always hears a call before the second. Arguments
 * are captured by reference and handed on as the same objects. Neither pointer is owned, so both
 * observers must outlive the tee.
 */
#include "catalogue/scan/observer_tee.h"

namespace velloran::catalogue::scan {

void ObserverTee::setButtonsEnabled(bool enabled) {
    // [&] captures the argument, so both observers get the same value the job passed.
    both([&](ScanObserver& o) { o.setButtonsEnabled(enabled); });
}
void ObserverTee::setCancelVisible(bool visible) {
    both([&](ScanObserver& o) { o.setCancelVisible(visible); });
}
void ObserverTee::setAnimationPlaying(bool playing) {
    both([&](ScanObserver& o) { o.setAnimationPlaying(playing); });
}
void ObserverTee::setScanLabel(ScanLabel label) {
    both([&](ScanObserver& o) { o.setScanLabel(label); });
}
void ObserverTee::showServerStatus() {
    // Calls without arguments use capture-less lambdas.
    both([](ScanObserver& o) { o.showServerStatus(); });
}
void ObserverTee::setStatusText(const std::string& text) {
    both([&](ScanObserver& o) { o.setStatusText(text); });
}
void ObserverTee::showScanningPath(const std::string& path) {
    both([&](ScanObserver& o) { o.showScanningPath(path); });
}
void ObserverTee::repaint() {
    both([](ScanObserver& o) { o.repaint(); });
}
void ObserverTee::sharedFolderListed(const std::string& path) {
    both([&](ScanObserver& o) { o.sharedFolderListed(path); });
}
void ObserverTee::fileCatalogued(FileKind kind, const std::string& path) {
    both([&](ScanObserver& o) { o.fileCatalogued(kind, path); });
}
void ObserverTee::folderEntered(const std::string& folder) {
    both([&](ScanObserver& o) { o.folderEntered(folder); });
}
void ObserverTee::scanProgress(const ScanProgress& progress) {
    both([&](ScanObserver& o) { o.scanProgress(progress); });
}
void ObserverTee::requestMainWindowHidden(bool hidden) {
    both([&](ScanObserver& o) { o.requestMainWindowHidden(hidden); });
}
void ObserverTee::setUpgradeDialogOpen(bool open) {
    both([&](ScanObserver& o) { o.setUpgradeDialogOpen(open); });
}
void ObserverTee::upgradeNotice(const std::string& text) {
    both([&](ScanObserver& o) { o.upgradeNotice(text); });
}
void ObserverTee::showUpgradeFinished() {
    both([](ScanObserver& o) { o.showUpgradeFinished(); });
}
void ObserverTee::sharedFoldersUnreachable(const std::vector<std::string>& folders) {
    // The list is passed by const reference to both, not copied per observer.
    both([&](ScanObserver& o) { o.sharedFoldersUnreachable(folders); });
}
void ObserverTee::jobFinished() {
    // jobFinished reaches the first observer before the second, as every other call does.
    both([](ScanObserver& o) { o.jobFinished(); });
}

}  // namespace velloran::catalogue::scan
