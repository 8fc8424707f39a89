// The page's list of shared folders: full paths with a trailing separator, in
// the order they were added. Jobs append to it from their worker thread while
// the page reads it, so every access is locked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace velloran::catalogue::scan {

class SharedFolderList {
  public:
    // Appends a path (never an empty one); returns false for an empty path.
    bool append(const std::string& path);
    bool contains(const std::string& path) const;
    bool remove(const std::string& path);  // the first item equal to it
    void clear();
    std::vector<std::string> items() const;
    size_t size() const;
    bool empty() const { return size() == 0; }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
};

}  // namespace velloran::catalogue::scan
