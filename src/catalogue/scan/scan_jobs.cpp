#include "catalogue/scan/scan_jobs.h"

#include "catalogue/db/writer_lock.h"

#include "app/folders.h"
#include "app/process_flags.h"
#include "catalogue/db/bulk_writes.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/statements.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/folder_rows.h"
#include "catalogue/scan/folder_reach.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/legacy_catalogue.h"
#include "catalogue/scan/observer_tee.h"
#include "catalogue/scan/progress_coalescer.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/videoindex/video_index.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velloran::catalogue::scan {

namespace {

// Only one job in the process at a time, whoever starts it.
std::atomic<bool> jobRunning{false};

class PublishToObserver final : public publish::PublishObserver {
  public:
    explicit PublishToObserver(ScanObserver* observer) : observer_(observer) {}
    void publishStatus(const std::string& text) override {
        if (observer_) observer_->setStatusText(text);
    }

  private:
    ScanObserver* observer_;
};

}  // namespace

ScanJobs::ScanJobs(JobContext context) : context_(std::move(context)) {
    if (context_.playlistFolder.empty()) context_.playlistFolder = app::PlaylistDumpFolder();
}

ScanJobs::~ScanJobs() {
    wait();
}

bool ScanJobs::busy() {
    return jobRunning.load();
}

bool ScanJobs::claim() {
    bool expected = false;
    return jobRunning.compare_exchange_strong(expected, true);
}

void ScanJobs::wait() {
    if (thread_.joinable()) thread_.join();
}

void ScanJobs::setListener(ScanObserver* listener) {
    listener_.store(listener);
}

JobSummary ScanJobs::lastSummary() const {
    std::lock_guard lock(summaryMutex_);
    return summary_;
}

bool ScanJobs::launch(Request request) {
    if (!claim()) return false;
    wait();  // the previous job of this object has finished its frame
    thread_ = std::thread([this, request = std::move(request)] { runClaimed(request); });
    return true;
}

void ScanJobs::runClaimed(const Request& request) {
    bool released = false;
    try {
        run(request, released);
    } catch (...) {
        std::printf("scan job: ended with an error\n");
    }
    if (!released) jobRunning.store(false);
}

bool ScanJobs::startAdd(const std::string& folder, const std::string& displayName) {
    return launch({JobKind::Add, folder, displayName, {}});
}

bool ScanJobs::startRefresh(std::vector<std::string> selected) {
    JobKind kind = RefreshAllFlag.load() ? JobKind::RefreshAll : JobKind::Refresh;
    return launch({kind, {}, {}, std::move(selected)});
}

bool ScanJobs::startUpgrade() {
    return launch({JobKind::Upgrade, {}, {}, {}});
}

bool ScanJobs::runAdd(const std::string& folder, const std::string& displayName) {
    if (!claim()) return false;
    runClaimed({JobKind::Add, folder, displayName, {}});
    return true;
}

bool ScanJobs::runRefresh(std::vector<std::string> selected) {
    if (!claim()) return false;
    JobKind kind = RefreshAllFlag.load() ? JobKind::RefreshAll : JobKind::Refresh;
    runClaimed({kind, {}, {}, std::move(selected)});
    return true;
}

bool ScanJobs::runUpgrade() {
    if (!claim()) return false;
    runClaimed({JobKind::Upgrade, {}, {}, {}});
    return true;
}

void ScanJobs::run(const Request& request, bool& released) {
    // The per-file calls reach the observer as they come; its display gets
    // them summed, at most every 50 ms.
    ScanObserver* listener = listener_.load();
    ObserverTee tee(context_.observer, listener);
    ScanObserver* shown = listener ? &tee : context_.observer;
    ProgressCoalescer coalesced(shown);
    ScanObserver* observer = shown ? &coalesced : nullptr;
    // 1. The watcher must not write the working copy meanwhile. The upgrade
    //    runs before it was ever started.
    if (request.kind != JobKind::Upgrade && context_.watcher) context_.watcher->stop();

    // 2. Show the job.
    int state = request.kind == JobKind::Add ? kScanAdding : kScanRefreshing;
    ScanState.store(state);
    if (observer) {
        observer->setCancelVisible(true);
        observer->setScanLabel(state == kScanAdding ? ScanLabel::Scanning : ScanLabel::Refresh);
        observer->setAnimationPlaying(true);
        observer->setButtonsEnabled(false);
    }
    app::CatalogueIdle.store(0);

    // 3. The work, on one connection with flushes off, in batches; no other
    //    program writes the catalogue until the publish is done.
    JobSummary summary;
    db::WriterLock writer;
    if (!writer.held()) {
        std::printf("scan job: the catalogue's writer lock %s cannot be taken\n",
                    db::kWriterLockFile);
        CancelFlag.store(1);
        summary.writeFailed = true;
    }
    if (writer.held()) {
        db::SqliteDb db;
        if (db::openWorkingCatalogue(db) == 0) db::prepareForBulkWrites(db);
        ScanEnvironment env;
        env.sharedFolders = context_.list;
        env.watcher = context_.watcher;
        env.observer = observer;
        env.serverWorkFolder = context_.serverWorkFolder;
        Scanner scanner(db, env);
        try {
            work(request, db, scanner, observer);
            scanner.endBatch();
        } catch (...) {
            // Nothing half-done: the publish step takes the published file
            // back as for a cancelled job, and the page is restored.
            std::printf("scan job: ended with an error; the catalogue is left as it was\n");
            CancelFlag.store(1);
        }
        summary.files = scanner.filesCatalogued();
        summary.folders = scanner.foldersWalked();
        summary.leftOut = scanner.entriesLeftOut();
        summary.notice = std::exchange(notice_, {});
        summary.unreachable = std::exchange(unreachable_, {});
        db.close();  // everything committed before the file is copied
        if (scanner.writeFailed()) {
            // A batch that did not commit (a full disk, an I/O error) leaves
            // the working copy short of rows: it is not published, the
            // published file is taken back as for a cancelled job.
            std::printf(
                "scan job: the working copy could not be written; the catalogue is "
                "left as it was\n");
            summary.writeFailed = true;
            CancelFlag.store(1);
        }
    }

    // 4. Publish, or take the published file back when cancelled.
    summary.cancelled = CancelFlag.load() != 0 && !summary.writeFailed;
    PublishToObserver publishObserver(observer);
    summary.publishResult = publish::publishCatalogue(CancelFlag, &publishObserver);

    // 5. The job's state ends, the watcher runs again, and the job frees its
    //    slot before the page is restored: a page that reacts to the buttons
    //    or to jobFinished by starting the next command is never told "busy".
    ScanState.store(kScanIdle);
    app::CatalogueIdle.store(1);
    if (context_.watcher) context_.watcher->start();
    if (request.kind == JobKind::Add && context_.videoIndex) {
        context_.videoIndex->request();
        context_.videoIndex->start();
    }
    if (request.kind == JobKind::RefreshAll) RefreshAllFlag.store(0);
    if (request.kind == JobKind::Upgrade) app::UpgradeBusy.store(0);
    {
        std::lock_guard lock(summaryMutex_);
        summary_ = summary;
    }
    released = true;
    jobRunning.store(false);

    // 6. Restore the page.
    if (observer) {
        observer->setButtonsEnabled(true);
        observer->setCancelVisible(false);
        observer->setAnimationPlaying(false);
        observer->repaint();
        observer->showServerStatus();
        observer->setScanLabel(ScanLabel::None);
        if (!summary.unreachable.empty() && !summary.cancelled) {
            observer->sharedFoldersUnreachable(summary.unreachable);
        }
        if (request.kind == JobKind::Upgrade) {
            observer->setUpgradeDialogOpen(false);
            if (!summary.notice.empty()) observer->upgradeNotice(summary.notice);
            observer->showUpgradeFinished();
            observer->requestMainWindowHidden(false);
        }
        observer->jobFinished();
    }
}

void ScanJobs::work(const Request& request, db::SqliteDb& db, Scanner& scanner,
                    ScanObserver* observer) {
    SharedFolderList& list = *context_.list;
    auto cancelled = [] { return CancelFlag.load() != 0; };
    switch (request.kind) {
        case JobKind::Add: {
            scanner.beginBatch();
            std::string folder = platform::withTrailingSeparator(request.folder);
            scanner.scanFolder(folder, folder, 1);
            if (!cancelled()) {
                list.append(folder);
                if (observer) observer->sharedFolderListed(folder);
                scanner.registerSharedFolder(folder, request.name);
            }
            break;
        }
        case JobKind::Refresh: {
            // A folder that cannot be read keeps its rows as they are.
            std::vector<std::string> selected;
            for (const std::string& item : request.selected) {
                if (sharedFolderReachable(item)) {
                    selected.push_back(item);
                } else {
                    unreachable_.push_back(platform::withTrailingSeparator(item));
                }
            }
            // First the rows of every selected folder, then the walks.
            if (db.isOpen()) {
                std::vector<std::string> listed = list.items();
                for (const std::string& item : selected) {
                    removeFolderRows(db, platform::withTrailingSeparator(item), RemoveMode::Refresh,
                                     listed);
                }
            }
            scanner.beginBatch();
            // A shared folder inside a selected one lost its rows with its
            // parent's and is not entered by the parent's walk: walk it too.
            for (const std::string& folder : foldersToRewalk(selected, list.items())) {
                if (cancelled()) break;
                if (!sharedFolderReachable(folder)) {
                    unreachable_.push_back(folder);
                    continue;
                }
                scanner.scanFolder(folder, folder, 1);
                scanner.registerSharedFolder(folder, lastComponent(folder));
            }
            break;
        }
        case JobKind::RefreshAll: {
            scanner.beginBatch();
            // A shared folder that cannot be read (a disk not mounted yet)
            // keeps its rows: they are not cleared and it is not walked.
            std::vector<std::string> kept;
            for (const std::string& folder : list.items()) {
                if (!sharedFolderReachable(folder)) {
                    kept.push_back(platform::withTrailingSeparator(folder));
                }
            }
            unreachable_ = kept;
            // The writer clears while the walk starts reading.
            if (db.isOpen()) {
                scanner.write([&db, kept] {
                    if (kept.empty()) {
                        db::clearWorkingCatalogue(db);
                    } else {
                        db::clearWorkingCatalogueExcept(db, kept);
                    }
                });
            }
            // The reserved playlist folder is catalogued like a shared folder
            // but never listed or registered.
            scanner.scanFolder(context_.playlistFolder, context_.playlistFolder, 0);
            for (const std::string& folder : list.items()) {
                if (cancelled()) break;
                if (std::find(kept.begin(), kept.end(), platform::withTrailingSeparator(folder)) !=
                    kept.end()) {
                    continue;
                }
                scanner.scanFolder(folder, folder, 1);
                std::string full = platform::withTrailingSeparator(folder);
                scanner.registerSharedFolder(full, lastComponent(full));
            }
            break;
        }
        case JobKind::Upgrade: {
            app::UpgradeBusy.store(1);
            if (observer) {
                observer->requestMainWindowHidden(true);
                observer->setUpgradeDialogOpen(true);
            }
            std::vector<db::SharedFolderRow> old;
            if (!readLegacySharedFolders(old)) {
                // Nothing to take from it, and nothing of the user's is
                // deleted: the files stay, the user is told once, and the next
                // starts leave this copy alone.
                std::printf("the catalogue of the earlier release could not be read; kept\n");
                markLegacyCatalogueUnreadable();
                notice_ = kLegacyUnreadableNotice;
                break;
            }
            scanner.beginBatch();
            for (const db::SharedFolderRow& row : old) {
                if (cancelled()) break;
                std::string folder = platform::withTrailingSeparator(row.fullPath);
                scanner.scanFolder(folder, folder, 0);
                list.append(folder);
                if (observer) observer->sharedFolderListed(folder);
                scanner.registerSharedFolder(folder, row.pathName);
            }
            scanner.endBatch();
            // A cancelled upgrade is undone by the publish step; the old
            // catalogue then stays, so the next start upgrades again instead
            // of losing the old shared folders.
            if (!cancelled()) removeLegacyCatalogue();
            break;
        }
    }
}

}  // namespace velloran::catalogue::scan
