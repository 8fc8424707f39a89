/*
 * Turns one CatalogueRequest into the matching Shared Folder command and reports a
 * CatalogueOutcome, all on the calling thread. runCatalogueRequest makes a Recorder the jobs'
 * listener for its whole run and checks the request's folders against the shared list. It then
 * calls runOnce, which normalises the folders and runs the scan commands in their synchronous
 * form. A Busy answer makes it sleep and retry until the other job ends or the caller cancels. A
 * Started answer is read back from the jobs' last summary and the counts the Recorder kept.
 */
#include "catalogue/page/catalogue_request.h"

#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/scan/job_state.h"
#include "platform/text.h"

#include <chrono>
#include <thread>

namespace velloran::catalogue::page {

namespace {

// Pause between attempts while another scan job holds the jobs; each new attempt rechecks
// cancellation and the folders first.
constexpr std::chrono::milliseconds kBusyPoll{200};

// Keeps the job's last counts and passes on what a listener shows.
class Recorder final : public scan::ScanObserver {
  public:
    explicit Recorder(scan::ScanObserver* next) : next_(next) {}
    // last_ is overwritten on every report, so once a synchronous job has ended it holds that
    // job's final counts.
    void scanProgress(const scan::ScanProgress& progress) override {
        last_ = progress;
        if (next_) next_->scanProgress(progress);
    }
    void setStatusText(const std::string& text) override {
        if (next_) next_->setStatusText(text);
    }
    const scan::ScanProgress& last() const { return last_; }

  private:
    // May be null; the overrides then only record progress and drop status text.
    scan::ScanObserver* next_;
    scan::ScanProgress last_;
};

// The listener hears the job for as long as the request runs.
class ListenerScope {
  public:
    ListenerScope(scan::ScanJobs& jobs, scan::ScanObserver* listener) : jobs_(jobs) {
        jobs_.setListener(listener);
    }
    // Clearing the listener on exit stops the jobs reporting to a request that has already
    // returned.
    ~ListenerScope() { jobs_.setListener(nullptr); }

  private:
    scan::ScanJobs& jobs_;
};

// A failed write takes precedence over a cancel, and both over a nonzero publish result.
// Unreachable folders are copied only on Done, while leftOut and the counts are copied in every
// case.
void fromSummary(CatalogueOutcome& out, const scan::JobSummary& summary,
                 const scan::ScanProgress& counts) {
    // The counts as the job's display showed them last.
    out.files = counts.files;
    out.folders = counts.folders;
    out.audio = counts.audio;
    out.video = counts.video;
    out.pictures = counts.pictures;
    out.leftOut = summary.leftOut;
    if (summary.writeFailed) {
        out.status = RequestStatus::WriteFailed;
    } else if (summary.cancelled) {
        out.status = RequestStatus::Cancelled;
    } else if (summary.publishResult != 0) {
        out.status = RequestStatus::PublishFailed;
    } else {
        out.status = RequestStatus::Done;
        out.unreachable = summary.unreachable;
    }
}

// The first folder of the request that is not shared, or "".
std::string firstNotShared(const scan::SharedFolderList& list, const CatalogueRequest& request) {
    // Each folder is compared with a trailing separator, as the list holds them, but returned as
    // given; the caller normalises it for the outcome.
    for (const std::string& folder : request.folders)
        if (!list.contains(platform::withTrailingSeparator(folder))) return folder;
    return {};
}

CommandResult runOnce(const PageParts& page, const CatalogueRequest& request) {
    // A folder given with or without its trailing separator thus names the same list entry.
    std::vector<std::string> folders;
    for (const std::string& f : request.folders)
        folders.push_back(platform::withTrailingSeparator(f));
    switch (request.kind) {
        case RequestKind::Add:
            // Add uses only the first folder; any others are ignored.
            if (folders.empty()) return CommandResult::Nothing;
            return addFolder(page.jobs, page.list, page.watcher, folders[0], request.name, true);
        case RequestKind::Refresh: {
            // The refresh-all flag belongs to a job in hand until it ends.
            if (scan::ScanJobs::busy() || scan::ScanState.load() != scan::kScanIdle)
                return CommandResult::Busy;
            // With the flag at 0, refresh works on the given selection, whatever an earlier
            // command left in the flag.
            scan::RefreshAllFlag.store(0);
            // Every scan command here passes synchronous = true, so Started means the job has
            // already run to its end on this thread.
            return refresh(page.jobs, page.list, page.watcher, folders, true);
        }
        case RequestKind::RefreshAll:
            return refreshAll(page.jobs, page.list, page.watcher, true);
        case RequestKind::Delete:
            // The deletes run entirely here and answer Busy, Done or Failed. Failed covers both a
            // writer lock that could not be taken and a failed publish.
            return deleteSelected(page.list, page.watcher, folders, page.publishObserver);
        case RequestKind::DeleteAll:
            return deleteAll(page.list, page.watcher, page.publishObserver);
    }
    // Reached only for a kind outside the enumerators.
    return CommandResult::Nothing;
}

}  // namespace

const char* requestCommandName(RequestKind kind) {
    switch (kind) {
        case RequestKind::Add:
            return "add";
        case RequestKind::Refresh:
            return "refresh";
        case RequestKind::RefreshAll:
            return "refresh-all";
        case RequestKind::Delete:
            return "delete";
        case RequestKind::DeleteAll:
            return "delete-all";
    }
    // A value outside the enumerators gets "?".
    return "?";
}

const char* requestStatusWords(RequestStatus status) {
    switch (status) {
        case RequestStatus::Done:
            return "done";
        case RequestStatus::Nothing:
            return "nothing to do";
        case RequestStatus::Refused:
            return "refused (already shared)";
        case RequestStatus::NotShared:
            return "refused (not a shared folder)";
        case RequestStatus::WriteFailed:
            return "failed (the working copy could not be written)";
        case RequestStatus::Cancelled:
            return "cancelled";
        case RequestStatus::PublishFailed:
            return "failed (the catalogue could not be published)";
    }
    // A value outside the enumerators gets "?".
    return "?";
}

CatalogueOutcome runCatalogueRequest(const PageParts& page, const CatalogueRequest& request,
                                     scan::ScanObserver* listener,
                                     const std::function<bool()>& cancelled) {
    CatalogueOutcome out;
    Recorder recorder(listener);
    // Declared after recorder, so it is destroyed first and the jobs drop the pointer before the
    // Recorder goes.
    ListenerScope scope(page.jobs, &recorder);
    // Keeps the waiting text to one message, however many Busy rounds pass.
    bool told = false;
    for (;;) {
        // Cancellation is read only here, before each attempt; this loop does not interrupt a job
        // runOnce has started. An empty function never cancels.
        if (cancelled && cancelled()) {
            out.status = RequestStatus::Cancelled;
            return out;
        }
        // The folders are checked against the list as it stands when the
        // request runs (a job in hand may still change it).
        if (request.kind == RequestKind::Refresh || request.kind == RequestKind::Delete) {
            // Example: a Delete of X with list [X, Y] passes. If X leaves the list during a wait,
            // the next round answers NotShared with X.
            std::string missing = firstNotShared(page.list, request);
            if (!missing.empty()) {
                out.status = RequestStatus::NotShared;
                out.folder = platform::withTrailingSeparator(missing);
                return out;
            }
        }
        // Set on every round, so the outcome keeps the count seen by the attempt that ran.
        out.sharedFolders = long(page.list.size());
        // Snapshot taken just before the attempt, so Done can list what the command removed.
        std::vector<std::string> before = page.list.items();
        CommandResult result = runOnce(page, request);
        switch (result) {
            case CommandResult::Busy:
                if (!told && listener) listener->setStatusText(kWaitingForJobText);
                told = true;
                // The continue goes back to the cancel and folder checks before trying again.
                std::this_thread::sleep_for(kBusyPoll);
                continue;
            case CommandResult::Nothing:
                out.status = RequestStatus::Nothing;
                return out;
            case CommandResult::Refused:
                out.status = RequestStatus::Refused;
                return out;
            case CommandResult::Failed:
                // Failed comes only from the deletes and is reported as a failed publish.
                out.status = RequestStatus::PublishFailed;
                return out;
            case CommandResult::Done:
                out.status = RequestStatus::Done;
                // Example: list [A, B, C] before a Delete of B gives deleted = [B]; after
                // DeleteAll every folder of before is listed.
                for (const std::string& folder : before)
                    if (!page.list.contains(folder)) out.deleted.push_back(folder);
                return out;
            case CommandResult::Started:
                // The synchronous job has ended, so the summary and the recorded counts are its
                // final state.
                fromSummary(out, page.jobs.lastSummary(), recorder.last());
                return out;
        }
    }
}

}  // namespace velloran::catalogue::page
