// Applies the changes of one burst to the working copy "./rereva.dll" in one
// transaction: each changed path is read again under the scan's own rule
// (its rows go, and whatever a refresh would write for it now is written),
// so that the catalogue ends as a refresh of the same folders would leave it.
// Publishing is the caller's step, once per burst.
#pragma once

#include "app/scan_type_list.h"
#include "catalogue/watch/change_set.h"
#include "catalogue/watch/watch_observer.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace velloran::catalogue::scan {
class SharedFolderList;
}

namespace velloran::catalogue::watch {

struct WatchEnvironment {
    // The page's shared folders: a path belongs to the deepest of them that
    // holds it, and a shared folder inside another is not entered from it.
    // May be null (the watched folders then stand in for it).
    const scan::SharedFolderList* sharedFolders = nullptr;
    // The scan type list ("" function = the process-wide list).
    std::function<app::ScanTypeSnapshot()> typeList;
    // The server's work folder, never catalogued ("" = the dump folder).
    std::string serverWorkFolder;
    WatchObserver* observer = nullptr;
};

struct ApplyResult {
    bool opened = true;             // false: the working copy could not be opened, nothing applied
    bool changed = false;           // rows were written or deleted: the burst must be published
    long applied = 0;               // paths read again
    std::vector<ChangedPath> done;  // those paths
    ChangeSet left;                 // what a stop left unapplied (read again at the next start)
};

// `watched` are the folders being watched (with trailing separators); `stop`
// ends the work between two paths (and a folder's walk between two entries);
// what is done so far is committed.
ApplyResult applyChanges(const ChangeSet& changes, const std::vector<std::string>& watched,
                         const WatchEnvironment& env, const std::atomic<int>& stop);

}  // namespace velloran::catalogue::watch
