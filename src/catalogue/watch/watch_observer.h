// What the folder change watcher tells the page (or `velloran-cli watch`).
// Called on the watcher's own threads: a UI implementation moves the calls
// onto the UI thread and never blocks in them (nor calls the watcher's start
// or stop from inside a call: a stop waits for the thread that is calling).
#pragma once

#include <string>

namespace velloran::catalogue::watch {

struct AppliedChange {
    int action = 0;    // 1 added, 2 removed, 3 contents, 4 old name, 5 new name; 0 read again
    std::string path;  // full path of the file or folder (a folder ends with a separator)
    bool isDirectory = false;
};

class WatchObserver {
  public:
    virtual ~WatchObserver() = default;
    // A changed path was read again; called for each path of a burst just
    // before the burst is published.
    virtual void changeApplied(const AppliedChange& /*change*/) {}
    // A burst reached the published catalogue: one publish, and one reload
    // message to the server when it runs.
    virtual void burstPublished(long /*paths*/, bool /*serverNotified*/) {}
    // Folders that cannot be watched (the system's watch limit, no
    // permission): once per reason and start, with the first such folder and
    // how many more there are. watchProblemAdvice says what the user can do.
    virtual void watchProblem(const std::string& /*folder*/, const std::string& /*reason*/,
                              long /*others*/) {}
    // The system lost changes of this watched folder (its queue overflowed):
    // the folder is read again as a whole.
    virtual void changesLost(const std::string& /*folder*/) {}
    // The forms of start and stop that do not block their caller report here.
    virtual void watcherStarted(bool /*running*/) {}
    // `leftOver` paths were not applied; they are read again at the next start.
    virtual void watcherStopped(long /*leftOver*/) {}
};

// What the user can do about a folder that cannot be watched: raise the
// system's limit, and whether the scheduled refresh catches its changes
// meanwhile (`scheduledRefreshOn`) or must be run by hand.
std::string watchProblemAdvice(const std::string& reason, bool scheduledRefreshOn);

// Whether a refresh period is stored (the scheduled refresh is on).
bool scheduledRefreshOn();

}  // namespace velloran::catalogue::watch
