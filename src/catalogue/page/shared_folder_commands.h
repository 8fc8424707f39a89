// The Shared Folder page's catalogue commands, without the widgets: the page
// (and the headless commands) call these and show what they return.
#pragma once

#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/scan/watcher_control.h"

#include <string>
#include <vector>

namespace velloran::catalogue::publish {
class PublishObserver;
}

namespace velloran::catalogue::page {

// The acceptance rule of Add for a folder F (with trailing separator), given
// how many catalogue rows lie below it (`count`: media rows of the three
// tables plus `sharedfolder` rows) and the page's list:
// - count not 0: accepted when some listed folder starts with F and is longer
//   while none equals F (F contains shared folders); otherwise refused unless
//   the list is empty;
// - count 0: refused only when F is listed.
// So a folder already shared, or inside a shared folder and holding catalogued
// media, is refused; a folder that contains shared folders is accepted.
bool addRuleAccepts(int count, const std::string& folder, const std::vector<std::string>& listed);

// The whole check on the working copy.
bool checkAddFolder(const std::string& folder, const std::vector<std::string>& listed);

// What the page's status line says when a delete could not be published.
inline constexpr char kPublishFailedWarning[] =
    "The catalogue could not be published; the server keeps the catalogue it had.";

enum class CommandResult {
    Started,  // a job was started (or run, for the synchronous forms)
    Done,     // the command finished on the calling thread
    Refused,  // Add: the folder is refused ("Shared_Message_Words")
    Nothing,  // nothing to do (an empty list or selection)
    Busy,     // a scan job runs
    Failed,   // Delete: the catalogue could not be published (the file is as it was)
};

// Add after the chooser returned `folder` and `displayName`; the watcher was
// stopped before the chooser opened and is started again when the folder is
// refused. `synchronous` runs the job on the calling thread.
CommandResult addFolder(scan::ScanJobs& jobs, scan::SharedFolderList& list,
                        scan::WatcherControl& watcher, const std::string& folder,
                        const std::string& displayName, bool synchronous = false);

// Refresh (and Refresh All, once the refresh-all flag is set): the selected
// folders, or every listed folder with the flag set. Nothing to do clears the
// flag.
CommandResult refresh(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                      scan::WatcherControl& watcher, std::vector<std::string> selected,
                      bool synchronous = false);

// Delete the selected folders' rows (no confirmation), publish, start the
// watcher. Runs on the calling thread. Failed when the publish failed.
CommandResult deleteSelected(scan::SharedFolderList& list, scan::WatcherControl& watcher,
                             const std::vector<std::string>& selected,
                             publish::PublishObserver* observer = nullptr);

// Empty the list and the catalogue, publish; the watcher stays stopped with
// nothing to watch. Failed when the publish failed.
CommandResult deleteAll(scan::SharedFolderList& list, scan::WatcherControl& watcher,
                        publish::PublishObserver* observer = nullptr);

// Page initialisation without the widgets: take the published file back, read
// the shared folders into the list and the watcher, check `subfolderisempty`,
// then start the upgrade when "./data.sqlite" is there (and is not a copy
// already found unreadable), else the watcher.
struct InitialiseResult {
    bool subfolderTableCreated = false;  // answer with a full rescan (rebuildCatalogue)
    bool upgradeStarted = false;
    int tagTemporariesRemoved = 0;  // left-overs of killed tag writes, removed first
};
InitialiseResult initialisePage(scan::ScanJobs& jobs, scan::SharedFolderList& list,
                                scan::WatcherControl& watcher);

// Refresh All: sets the refresh-all flag and refreshes; a command refused as
// busy leaves the flag as it was.
CommandResult refreshAll(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                         scan::WatcherControl& watcher, bool synchronous = false);

// The rebuild after the catalogue check created `subfolderisempty` anew (and
// the scheduled refresh): Refresh All.
CommandResult rebuildCatalogue(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                               scan::WatcherControl& watcher, bool synchronous = false);

}  // namespace velloran::catalogue::page
