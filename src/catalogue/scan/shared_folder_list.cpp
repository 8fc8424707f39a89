/*
 * Keeps the page's shared folders in insertion order behind one mutex, so worker threads and the
 * page can use the list together. Matching is by exact string, so a trailing separator counts.
 */
#include "catalogue/scan/shared_folder_list.h"

#include <algorithm>

namespace velloran::catalogue::scan {

bool SharedFolderList::append(const std::string& path) {
    if (path.empty()) return false;
    std::lock_guard lock(mutex_);
    // Duplicates are not checked; the same path can be listed twice.
    items_.push_back(path);
    return true;
}

bool SharedFolderList::contains(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Linear search under the lock; the cost grows with the list.
    return std::find(items_.begin(), items_.end(), path) != items_.end();
}

bool SharedFolderList::remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = std::find(items_.begin(), items_.end(), path);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

void SharedFolderList::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

std::vector<std::string> SharedFolderList::items() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can iterate without holding it.
    return items_;
}

size_t SharedFolderList::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace velloran::catalogue::scan
