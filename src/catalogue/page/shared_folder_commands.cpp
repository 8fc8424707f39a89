/*
 * The Shared Folder page's commands as plain functions over the scan jobs, the shared list and the
 * watcher. Most commands refuse with Busy while any scan job runs or the scan state is not idle.
 * Refresh and the deletes stop the watcher before changing the catalogue, and the refused or
 * failed paths start it again. Refresh All works through a process-wide refresh-all flag that
 * refresh reads. The deletes hold the writer lock while they change the working copy and publish
 * it. initialisePage fills the list and the watcher from the published catalogue at start.
 */
#include "catalogue/page/shared_folder_commands.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/statements.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/db/writer_lock.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/folder_rows.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/legacy_catalogue.h"
#include "media/audio/id3_temporaries.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>

namespace velloran::catalogue::page {

// Worked examples, F being a folder with separator: count 4, listed [F/a/] accepts, because F
// holds a shared folder and is not listed itself. Count 4, listed [F] is refused because F is
// listed. Count 4, F = G/a/b/, listed [G/a/] is refused because F lies inside a shared folder and
// holds media. Count 0, listed [F/a/] accepts. The size check keeps F itself out of
// containsListed.
bool addRuleAccepts(int count, const std::string& folder, const std::vector<std::string>& listed) {
    bool equal = std::find(listed.begin(), listed.end(), folder) != listed.end();
    if (count == 0) return !equal;
    bool containsListed = std::any_of(listed.begin(), listed.end(), [&](const std::string& s) {
        return s.size() > folder.size() && db::hasFolderPrefix(s, folder);
    });
    if (containsListed && !equal) return true;
    // With count not 0 and an empty list, any folder is accepted.
    return listed.empty();
}

bool checkAddFolder(const std::string& folderIn, const std::vector<std::string>& listed) {
    std::string folder = platform::withTrailingSeparator(folderIn);
    // The count is taken from the working copy for the normalised folder.
    return addRuleAccepts(db::countCatalogueUnderFolder(folder), folder, listed);
}

CommandResult addFolder(scan::ScanJobs& jobs, scan::SharedFolderList& list,
                        scan::WatcherControl& watcher, const std::string& folderIn,
                        const std::string& displayName, bool synchronous) {
    // The watcher was stopped before the chooser opened, so each exit without a started job starts
    // it again.
    if (scan::ScanJobs::busy() || scan::ScanState.load() != scan::kScanIdle) {
        watcher.start();
        return CommandResult::Busy;
    }
    std::string folder = platform::withTrailingSeparator(folderIn);
    if (!checkAddFolder(folder, list.items())) {
        watcher.start();
        return CommandResult::Refused;
    }
    // runAdd runs the job to its end on this thread, while startAdd hands it to the jobs' thread.
    // A false answer from either counts as busy.
    bool ok = synchronous ? jobs.runAdd(folder, displayName) : jobs.startAdd(folder, displayName);
    if (!ok) {
        watcher.start();
        return CommandResult::Busy;
    }
    return CommandResult::Started;
}

CommandResult refresh(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                      scan::WatcherControl& watcher, std::vector<std::string> selected,
                      bool synchronous) {
    // With the flag set the whole list is meant and the selection is not checked. Example: flag 0
    // and an empty selection give Nothing, even with folders listed.
    bool all = scan::RefreshAllFlag.load() != 0;
    if (all ? list.empty() : selected.empty()) {
        scan::RefreshAllFlag.store(0);
        return CommandResult::Nothing;
    }
    if (scan::ScanJobs::busy() || scan::ScanState.load() != scan::kScanIdle) {
        // Returned before the watcher is touched, so it keeps its state.
        return CommandResult::Busy;
    }
    // On Started the watcher is left stopped here; only a failed start restarts it.
    watcher.stop();
    bool ok =
        synchronous ? jobs.runRefresh(std::move(selected)) : jobs.startRefresh(std::move(selected));
    if (!ok) {
        watcher.start();
        return CommandResult::Busy;
    }
    return CommandResult::Started;
}

CommandResult rebuildCatalogue(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                               scan::WatcherControl& watcher, bool synchronous) {
    return refreshAll(jobs, list, watcher, synchronous);
}

CommandResult refreshAll(scan::ScanJobs& jobs, const scan::SharedFolderList& list,
                         scan::WatcherControl& watcher, bool synchronous) {
    // exchange hands back the previous flag for the Busy path. Example: with a selection refresh
    // running at flag 0, a Refresh All refused as busy puts 0 back. On Nothing, refresh has
    // already cleared the flag; on Started it stays 1.
    int before = scan::RefreshAllFlag.exchange(1);
    CommandResult result = refresh(jobs, list, watcher, {}, synchronous);
    // A command refused as busy changes nothing, the flag included: the job
    // that runs must not turn into a refresh of everything.
    if (result == CommandResult::Busy) scan::RefreshAllFlag.store(before);
    return result;
}

CommandResult deleteSelected(scan::SharedFolderList& list, scan::WatcherControl& watcher,
                             const std::vector<std::string>& selected,
                             publish::PublishObserver* observer) {
    if (scan::ScanJobs::busy() || scan::ScanState.load() != scan::kScanIdle) {
        return CommandResult::Busy;
    }
    watcher.stop();
    // No other program writes the catalogue until the publish is done.
    db::WriterLock writer;
    // Without the lock nothing is changed and the watcher is started again.
    if (!writer.held()) {
        watcher.start();
        return CommandResult::Failed;
    }
    {
        // The working copy lives only in this block, so it is closed before the publish. writer
        // stays held until the function returns, through the publish.
        db::SqliteDb working;
        // A failed open is only printed: rows stay, but the folders still leave the watcher and
        // the list, and the publish still runs.
        if (db::openWorkingCatalogue(working) != 0) std::printf("Open DB failed!\n");
        for (const std::string& item : selected) {
            std::string folder = platform::withTrailingSeparator(item);
            if (working.isOpen()) {
                // list.items() is read again each round, so it no longer holds folders removed in
                // earlier rounds.
                scan::removeFolderRows(working, folder, scan::RemoveMode::Delete, list.items());
            }
            watcher.removeFolder(folder);
            list.remove(folder);
        }
    }
    int published = publish::publishCatalogue(observer);
    // Started whatever the publish answered.
    watcher.start();
    return published == 0 ? CommandResult::Done : CommandResult::Failed;
}

CommandResult deleteAll(scan::SharedFolderList& list, scan::WatcherControl& watcher,
                        publish::PublishObserver* observer) {
    if (scan::ScanJobs::busy() || scan::ScanState.load() != scan::kScanIdle) {
        return CommandResult::Busy;
    }
    watcher.stop();
    db::WriterLock writer;
    if (!writer.held()) {
        watcher.start();
        return CommandResult::Failed;
    }
    // No path after the lock starts the watcher again; it is emptied and stays stopped.
    watcher.clear();
    list.clear();
    db::clearWorkingCatalogue();
    return publish::publishCatalogue(observer) == 0 ? CommandResult::Done : CommandResult::Failed;
}

InitialiseResult initialisePage(scan::ScanJobs& jobs, scan::SharedFolderList& list,
                                scan::WatcherControl& watcher) {
    InitialiseResult result;
    // A tag write killed last time left a copy of its song beside it; the
    // record of writes names each, so this costs no walk of the folders.
    result.tagTemporariesRemoved = media::removeStaleTagTemporaries();
    // Runs before the shared folders are read from the published catalogue below.
    publish::takeBackPublishedCatalogue();
    for (const db::SharedFolderRow& row :
         db::listSharedFolders(std::string(db::kPublishedCatalogue))) {
        list.append(row.fullPath);
        watcher.addFolder(row.fullPath);
    }
    // An answer of 0 is recorded as the table having been created anew.
    result.subfolderTableCreated = db::ensureSubfolderIsEmpty() == 0;
    if (scan::legacyCatalogueWaiting()) {
        // On this path the watcher is not started here.
        result.upgradeStarted = jobs.startUpgrade();
    } else {
        watcher.start();
    }
    return result;
}

}  // namespace velloran::catalogue::page
