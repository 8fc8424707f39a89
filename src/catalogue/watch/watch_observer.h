// What the folder change watcher tells the page (or `velloran-cli watch`).
// Called on the watcher's own thread: a UI implementation moves the calls
// onto the UI thread.
#pragma once

#include <string>

namespace velloran::catalogue::watch {

struct AppliedChange {
    int action = 0;    // 1 added, 2 removed, 4 old name, 5 new name
    std::string path;  // full path of the file or folder
    bool isDirectory = false;
};

class WatchObserver {
  public:
    virtual ~WatchObserver() = default;
    // A change reached the working copy and was published.
    virtual void changeApplied(const AppliedChange& /*change*/, bool /*serverNotified*/) {}
    // A folder that cannot be watched (the system's watch limit, no
    // permission): only the scheduled refresh will catch its changes.
    virtual void watchProblem(const std::string& /*folder*/, const std::string& /*reason*/) {}
    // The system lost changes of this watched folder (its queue overflowed);
    // they reach the catalogue with the next scan.
    virtual void changesLost(const std::string& /*folder*/) {}
};

}  // namespace velloran::catalogue::watch
