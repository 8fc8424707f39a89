/*
 * Keeps running counts in progress_ from the per-file calls and hands a copy to next_ in two ways.
 * changed() hands it over at most once per interval, and flush() sends anything still pending.
 * pending_ marks counts not yet handed over, while handedOver_ and last_ record the last
 * hand-over. The button, status-text and job-end calls flush before passing on, so the counts
 * shown are never older than those calls. The other calls go straight to next_.
 */
#include "catalogue/scan/progress_coalescer.h"

namespace velloran::catalogue::scan {

ProgressCoalescer::ProgressCoalescer(ScanObserver* next, Clock clock,
                                     std::chrono::milliseconds interval)
    : next_(next), clock_(std::move(clock)), interval_(interval) {}

std::chrono::steady_clock::time_point ProgressCoalescer::now() const {
    // An empty Clock falls back to the steady clock.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void ProgressCoalescer::changed() {
    pending_ = true;
    auto t = now();
    // The first change goes on at once, so a short job shows something too.
    if (handedOver_ && t - last_ < interval_) return;
    last_ = t;
    handedOver_ = true;
    pending_ = false;
    if (next_) next_->scanProgress(progress_);
}

void ProgressCoalescer::flush() {
    if (!pending_) return;
    pending_ = false;
    // A flush also restarts the interval, so a change just after it waits.
    last_ = now();
    handedOver_ = true;
    if (next_) next_->scanProgress(progress_);
}

void ProgressCoalescer::fileCatalogued(FileKind kind, const std::string& path) {
    ++progress_.files;
    // Both audio kinds count as audio; None adds only to the file total.
    switch (kind) {
        case FileKind::AudioTagged:
        case FileKind::AudioByName:
            ++progress_.audio;
            break;
        case FileKind::Video:
            ++progress_.video;
            break;
        case FileKind::Picture:
            ++progress_.pictures;
            break;
        case FileKind::None:
            break;
    }
    // The per-file call itself passes on at once; only the summed counts are throttled.
    if (next_) next_->fileCatalogued(kind, path);
    changed();
}

void ProgressCoalescer::showScanningPath(const std::string& path) {
    progress_.path = path;
    if (next_) next_->showScanningPath(path);
    // The count follows at once (fileCatalogued), which hands both on.
}

void ProgressCoalescer::folderEntered(const std::string& folder) {
    // The folder count rises on each entry, including re-entering the same folder.
    ++progress_.folders;
    progress_.folder = folder;
    if (next_) next_->folderEntered(folder);
    changed();
}

void ProgressCoalescer::scanProgress(const ScanProgress& progress) {
    // The whole count is replaced rather than added to, and it goes through the same throttle
    // instead of passing straight on.
    progress_ = progress;
    changed();
}

// Everything else passes through; a change of what the page shows first
// brings the counts up to date, so they never lag behind the status line.
void ProgressCoalescer::setButtonsEnabled(bool enabled) {
    flush();
    if (next_) next_->setButtonsEnabled(enabled);
}
void ProgressCoalescer::setCancelVisible(bool visible) {
    // No flush here: showing Cancel does not change what the counts sit beside.
    if (next_) next_->setCancelVisible(visible);
}
void ProgressCoalescer::setAnimationPlaying(bool playing) {
    if (next_) next_->setAnimationPlaying(playing);
}
void ProgressCoalescer::setScanLabel(ScanLabel label) {
    if (next_) next_->setScanLabel(label);
}
void ProgressCoalescer::showServerStatus() {
    if (next_) next_->showServerStatus();
}
void ProgressCoalescer::setStatusText(const std::string& text) {
    flush();
    if (next_) next_->setStatusText(text);
}
void ProgressCoalescer::repaint() {
    if (next_) next_->repaint();
}
void ProgressCoalescer::sharedFolderListed(const std::string& path) {
    if (next_) next_->sharedFolderListed(path);
}
void ProgressCoalescer::requestMainWindowHidden(bool hidden) {
    if (next_) next_->requestMainWindowHidden(hidden);
}
void ProgressCoalescer::setUpgradeDialogOpen(bool open) {
    if (next_) next_->setUpgradeDialogOpen(open);
}
void ProgressCoalescer::upgradeNotice(const std::string& text) {
    if (next_) next_->upgradeNotice(text);
}
void ProgressCoalescer::showUpgradeFinished() {
    if (next_) next_->showUpgradeFinished();
}
void ProgressCoalescer::sharedFoldersUnreachable(const std::vector<std::string>& folders) {
    if (next_) next_->sharedFoldersUnreachable(folders);
}
void ProgressCoalescer::jobFinished() {
    // The final counts reach next_ before it learns the job has ended.
    flush();
    if (next_) next_->jobFinished();
}

}  // namespace velloran::catalogue::scan
