// The Shared Folder page without its widgets: the list of shared folders, the
// change watcher, the scan jobs, and every command of the page in a form that
// never blocks its caller. Commands that may wait (on the working copy, on a
// publish and its mutex, on the watcher's start or stop) run on one command
// worker in the order they were given; the scan jobs run on their own thread
// as before. Each completion is called on the worker thread: a front moves it
// to its own thread.
#pragma once

#include "catalogue/page/catalogue_request.h"
#include "catalogue/page/command_worker.h"
#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/scan/watcher_control.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velloran::catalogue::publish {
class PublishObserver;
}
namespace velloran::catalogue::watch {
class WatchObserver;
}
namespace velloran::catalogue::videoindex {
class VideoIndexController;
}

namespace velloran::catalogue::page {

struct SharedFolderCoreSetup {
    scan::ScanObserver* observer = nullptr;               // the page's display; may be null
    watch::WatchObserver* watchObserver = nullptr;        // may be null
    publish::PublishObserver* publishObserver = nullptr;  // the deletes' publish; may be null
    videoindex::VideoIndexController* videoIndex = nullptr;
    // null = a folder change watcher over the core's list.
    std::unique_ptr<scan::WatcherControl> watcher;
    // Called on the worker after each request run for somebody else (a
    // command handed over from velloran-cli), before its completion: the page
    // shows the list as it now stands. May be empty.
    std::function<void()> requestFinished;
};

class SharedFolderCore : public CatalogueRequestRunner {
  public:
    using Done = std::function<void(CommandResult)>;

    explicit SharedFolderCore(SharedFolderCoreSetup setup);
    // Waits for the commands in hand and a running job, then stops the watcher.
    ~SharedFolderCore() override;

    scan::SharedFolderList& list() { return list_; }
    scan::ScanJobs& jobs() { return *jobs_; }
    scan::WatcherControl& watcher() { return *watcher_; }

    // True while a scan job runs or a command waits or runs on the worker.
    bool busy() const;

    // The page's start: take the published file back, read the folders, check
    // `subfolderisempty`, upgrade or start the watcher.
    void initialise(std::function<void(InitialiseResult)> done);
    // Before the folder chooser opens, and after it was cancelled.
    void stopWatcher(std::function<void()> done = {});
    void startWatcher(std::function<void()> done = {});
    // Add after the chooser: the check on the working copy, then the job.
    void add(const std::string& folder, const std::string& displayName, Done done);
    void refresh(std::vector<std::string> selected, Done done);
    void refreshAll(Done done);
    // The scheduled refresh (timer 1): stops the watcher and refreshes all.
    void scheduledRefreshAll(Done done);
    void deleteSelected(std::vector<std::string> selected, Done done);
    void deleteAll(Done done);

    // A request of somebody else, run on the worker after the commands
    // before it, as the page's own command would run.
    void runRequest(const CatalogueRequest& request, scan::ScanObserver* listener,
                    const std::atomic<bool>* cancelled,
                    std::function<void(CatalogueOutcome)> done) override;

    // Waits for the worker (tests and shutdown).
    void waitIdle();

  private:
    void post(std::function<CommandResult()> command, Done done);

    scan::SharedFolderList list_;
    std::unique_ptr<scan::WatcherControl> watcher_;
    publish::PublishObserver* publishObserver_;
    std::function<void()> requestFinished_;
    std::unique_ptr<scan::ScanJobs> jobs_;
    CommandWorker worker_;
};

}  // namespace velloran::catalogue::page
