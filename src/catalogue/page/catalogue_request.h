// A catalogue command of the Shared Folder page as one request, and what it
// came to. velloran-cli runs its add, refresh, refresh-all, delete and
// delete-all commands through runCatalogueRequest, on its own pieces when no
// control panel runs in the program folder, or hands the request to the
// running panel, which runs it on its page's pieces: either way the same code
// decides, and the same outcome is printed.
#pragma once

#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scan_observer.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/scan/watcher_control.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velloran::catalogue::publish {
class PublishObserver;
}

namespace velloran::catalogue::page {

enum class RequestKind : uint8_t { Add = 1, Refresh, RefreshAll, Delete, DeleteAll };

struct CatalogueRequest {
    RequestKind kind = RequestKind::Refresh;
    // Add: the one folder; Refresh and Delete: the shared folders meant.
    // Absolute, with trailing separators.
    std::vector<std::string> folders;
    std::string name;  // Add: the name players see
};

enum class RequestStatus : uint8_t {
    Done = 1,       // carried out and published
    Nothing,        // nothing to do (no shared folders to refresh)
    Refused,        // Add: already shared, or inside a shared folder with media
    NotShared,      // a folder of the request is no shared folder (`folder`)
    WriteFailed,    // the working copy could not be written; nothing published
    Cancelled,      // cancelled; the catalogue is as it was
    PublishFailed,  // the catalogue could not be published; the file is as it was
};

struct CatalogueOutcome {
    RequestStatus status = RequestStatus::Done;
    // The job's final counts (scan commands).
    long files = 0, folders = 0, audio = 0, video = 0, pictures = 0;
    long leftOut = 0;  // entries left out for a reason listed in errorinfo
    // Shared folders a refresh could not read; their rows were kept.
    std::vector<std::string> unreachable;
    std::string folder;                // NotShared: the folder
    long sharedFolders = 0;            // how many folders were shared when it ran
    std::vector<std::string> deleted;  // Delete: the folders no longer shared
};

// The page's pieces a request works on.
struct PageParts {
    scan::ScanJobs& jobs;
    scan::SharedFolderList& list;
    scan::WatcherControl& watcher;
    publish::PublishObserver* publishObserver = nullptr;  // the deletes' publish
};

// Runs `request` on the calling thread as the page's command would: a scan
// job for Add and the refreshes (shown by the jobs' own observer and heard by
// `listener`, which may be null), the deletes with their publish. While
// another job of the process runs it waits (`listener` is told so once)
// until that job ends or `cancelled` (may be empty) returns true.
CatalogueOutcome runCatalogueRequest(const PageParts& page, const CatalogueRequest& request,
                                     scan::ScanObserver* listener,
                                     const std::function<bool()>& cancelled = {});

// Runs requests on a front's pieces without blocking the caller: the
// desktop's Shared Folder page and the headless panel's catalogue keeper.
class CatalogueRequestRunner {
  public:
    virtual ~CatalogueRequestRunner() = default;
    // `done` is called once, on any thread; `listener` and `cancelled` stay
    // valid until then.
    virtual void runRequest(const CatalogueRequest& request, scan::ScanObserver* listener,
                            const std::atomic<bool>* cancelled,
                            std::function<void(CatalogueOutcome)> done) = 0;
};

// "add", "refresh", "refresh-all", "delete", "delete-all".
const char* requestCommandName(RequestKind kind);
// A few words for a log line: "done", "cancelled", ...
const char* requestStatusWords(RequestStatus status);

// The status line a job tells a listener while it waits for another job.
inline constexpr char kWaitingForJobText[] = "waiting for the scan in hand to finish";

}  // namespace velloran::catalogue::page
