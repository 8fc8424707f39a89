// Applies one change of a watched folder to the working copy, then publishes
// it and tells the server to reload.
#pragma once

#include "app/scan_type_list.h"
#include "catalogue/watch/watch_observer.h"
#include "platform/change_notifier.h"

#include <chrono>
#include <functional>
#include <string>

namespace velloran::catalogue::scan {
class SharedFolderList;
}

namespace velloran::catalogue::watch {

struct WatchEnvironment {
    // The page's shared folders (a nested shared folder is not entered when a
    // new folder is catalogued); may be null.
    const scan::SharedFolderList* sharedFolders = nullptr;
    // The scan type list ("" function = the process-wide list).
    std::function<app::ScanTypeSnapshot()> typeList;
    // The server's work folder, never catalogued ("" = the dump folder).
    std::string serverWorkFolder;
    WatchObserver* observer = nullptr;
    // How long a folder that appeared is left to settle before it is listed.
    std::chrono::milliseconds newFolderDelay{100};
};

enum class ChangeOutcome {
    Ignored,     // filtered out or nothing to do: nothing written, nothing published
    Published,   // applied and published
    OpenFailed,  // the working copy could not be opened: nothing published
};

// `watchedFolder` ends with a separator; the record's name is relative to it.
ChangeOutcome applyChange(const std::string& watchedFolder, const platform::ChangeRecord& record,
                          const WatchEnvironment& env);

// The two folder operations of the handler, on their own for the tests.
// Catalogues a folder that appeared (path with or without a trailing
// separator; with one, the folder is read afresh under its own name).
bool catalogueAppearedFolder(const std::string& path, const std::string& sharedRoot,
                             const WatchEnvironment& env);
// Removes a folder that disappeared, with everything below it.
void removeVanishedFolder(const std::string& path);

}  // namespace velloran::catalogue::watch
