/*
 * Keeps one process-wide record: a mutex-guarded deque capped at kKeptEntries, a running append
 * count and a chosen flag. Each accessor takes the lock, so the chooser, the scanner and the page
 * may call from different threads.
 */
#include "catalogue/scan/chosen_folder.h"

namespace velloran::catalogue::scan {

ChosenFolderRecord& ChosenFolderRecord::instance() {
    static ChosenFolderRecord record;
    return record;
}

void ChosenFolderRecord::append(ChosenFolder entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    // At most one entry is dropped per append, so the deque never exceeds the cap. The count goes
    // on past it: 70 appends leave 64 entries and a count of 70.
    if (entries_.size() > kKeptEntries) entries_.pop_front();
    ++appended_;
}

std::optional<ChosenFolder> ChosenFolderRecord::last() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    // Returns a copy, so the entry stays valid after the lock is released.
    return entries_.back();
}

std::vector<ChosenFolder> ChosenFolderRecord::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

size_t ChosenFolderRecord::appendedCount() const {
    std::lock_guard lock(mutex_);
    return appended_;
}

void ChosenFolderRecord::setChosen(bool chosen) {
    std::lock_guard lock(mutex_);
    chosen_ = chosen;
}

bool ChosenFolderRecord::chosen() const {
    std::lock_guard lock(mutex_);
    return chosen_;
}

void ChosenFolderRecord::clearForTesting() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    appended_ = 0;
    chosen_ = false;
}

}  // namespace velloran::catalogue::scan
