// The scan jobs: add a folder, refresh the selected folders, refresh all
// folders (also the scheduled refresh and the rebuild after the catalogue
// check), and the one-time upgrade of an earlier release's catalogue.
//
// Every job runs the same frame on its worker thread: stop the change
// watcher, show the job on the page, do its work on one connection to the
// working copy in batched transactions, publish (which undoes the job when it
// was cancelled), restore the page and start the watcher again. One job at a
// time in the process.
#pragma once

#include "catalogue/scan/scan_observer.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/scan/watcher_control.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velloran::catalogue::db {
class SqliteDb;
}

namespace velloran::catalogue::videoindex {
class VideoIndexController;
}

namespace velloran::catalogue::scan {

struct JobContext {
    SharedFolderList* list = nullptr;   // the page's list (required)
    WatcherControl* watcher = nullptr;  // null = no watcher
    ScanObserver* observer = nullptr;   // null = nothing shown
    // Asked for one more pass at the end of every Add job; null = none.
    videoindex::VideoIndexController* videoIndex = nullptr;
    std::string playlistFolder;    // "" = the dump folder's "myplaylist"
    std::string serverWorkFolder;  // "" = the dump folder
};

// The summary of the last job run, for the headless commands.
struct JobSummary {
    long files = 0;
    long folders = 0;
    long leftOut = 0;  // entries left out for a reason listed in errorinfo
    bool cancelled = false;
    // The working copy could not be written (a batch did not commit): the
    // published file was taken back, nothing of the job is published.
    bool writeFailed = false;
    int publishResult = 0;  // 0 published (or taken back), 1 the copy failed
    // Something the user must be told once with the job's end ("" none): the
    // upgrade's word that the old catalogue could not be read.
    std::string notice;
    // Shared folders the refresh could not read (missing, or not readable):
    // their rows were kept as they were. With trailing separators.
    std::vector<std::string> unreachable;
};

enum class JobKind { Add, Refresh, RefreshAll, Upgrade };

class ScanJobs {
  public:
    explicit ScanJobs(JobContext context);
    ~ScanJobs();  // waits for a running job
    ScanJobs(const ScanJobs&) = delete;
    ScanJobs& operator=(const ScanJobs&) = delete;

    // Start a job on a worker thread. False (nothing started) while another
    // job of the process runs.
    bool startAdd(const std::string& folder, const std::string& displayName);
    // The refresh job: with the refresh-all flag set every listed folder (and
    // the playlist folder) after clearing the catalogue, otherwise `selected`.
    bool startRefresh(std::vector<std::string> selected);
    bool startUpgrade();

    // The same jobs run on the calling thread (the headless commands). False
    // when another job runs.
    bool runAdd(const std::string& folder, const std::string& displayName);
    bool runRefresh(std::vector<std::string> selected);
    bool runUpgrade();

    // A second display for the jobs started from now on (null = none): the
    // job a handed-over command asked for reports to it as well as to the
    // context's observer. It must outlive the jobs it hears.
    void setListener(ScanObserver* listener);

    // True while a job of the process runs.
    static bool busy();
    // Waits for this object's worker thread.
    void wait();
    JobSummary lastSummary() const;

  private:
    struct Request {
        JobKind kind;
        std::string folder;
        std::string name;
        std::vector<std::string> selected;
    };
    bool claim();
    bool launch(Request request);
    // Runs a claimed job and frees its slot, also when the job fails.
    void runClaimed(const Request& request);
    // Sets `released` once it has freed the slot itself.
    void run(const Request& request, bool& released);
    void work(const Request& request, db::SqliteDb& db, class Scanner& scanner,
              ScanObserver* observer);

    JobContext context_;
    std::atomic<ScanObserver*> listener_{nullptr};
    std::string notice_;  // set by the job's work, taken into its summary
    std::vector<std::string> unreachable_;
    std::thread thread_;
    mutable std::mutex summaryMutex_;
    JobSummary summary_;
};

}  // namespace velloran::catalogue::scan
