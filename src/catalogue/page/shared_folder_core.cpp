/*
 * Owns the shared list, the watcher and the scan jobs, and funnels every page command and
 * handed-over request through one CommandWorker. They therefore run in order on its thread. Each
 * public command wraps a shared_folder_commands function in a task, and post adds the completion,
 * which runs on the worker after the command returns. Jobs these commands start use the
 * non-synchronous forms and run on the jobs' own thread, while runRequest runs its job on the
 * worker itself.
 */
#include "catalogue/page/shared_folder_core.h"

#include "catalogue/watch/folder_watcher.h"

namespace velloran::catalogue::page {

SharedFolderCore::SharedFolderCore(SharedFolderCoreSetup setup)
    : watcher_(std::move(setup.watcher)),
      publishObserver_(setup.publishObserver),
      requestFinished_(std::move(setup.requestFinished)) {
    // The default FolderWatcher is built over list_, which is declared before watcher_ and so
    // already exists.
    if (!watcher_) {
        watch::WatchEnvironment env;
        env.sharedFolders = &list_;
        env.observer = setup.watchObserver;
        watcher_ = std::make_unique<watch::FolderWatcher>(std::move(env));
    }
    // jobs_ keeps raw pointers to list_ and watcher_. worker_ is the last member, so its thread
    // starts only after all three exist.
    jobs_ = std::make_unique<scan::ScanJobs>(
        scan::JobContext{&list_, watcher_.get(), setup.observer, setup.videoIndex, {}, {}});
}

SharedFolderCore::~SharedFolderCore() {
    // The worker is drained first, so no command starts a job after the wait. The watcher is
    // stopped last, after the queued commands, some of which start it.
    worker_.waitIdle();
    jobs_->wait();
    watcher_->stop();
}

bool SharedFolderCore::busy() const {
    // ScanJobs::busy is static, so a job running anywhere in the process counts.
    return worker_.busy() || scan::ScanJobs::busy();
}

void SharedFolderCore::waitIdle() {
    worker_.waitIdle();
}

void SharedFolderCore::post(std::function<CommandResult()> command, Done done) {
    worker_.post([command = std::move(command), done = std::move(done)] {
        CommandResult result = command();
        if (done) done(result);
    });
}

void SharedFolderCore::runRequest(const CatalogueRequest& request, scan::ScanObserver* listener,
                                  const std::atomic<bool>* cancelled,
                                  std::function<void(CatalogueOutcome)> done) {
    // request is copied into the task, but listener and cancelled are raw pointers that must
    // outlive it; a null cancelled never cancels. While another job runs, runCatalogueRequest
    // polls on this thread, so later commands wait behind it.
    worker_.post([this, request, listener, cancelled, done = std::move(done)] {
        CatalogueOutcome outcome =
            runCatalogueRequest({*jobs_, list_, *watcher_, publishObserver_}, request, listener,
                                [cancelled] { return cancelled && cancelled->load(); });
        if (requestFinished_) requestFinished_();
        if (done) done(std::move(outcome));
    });
}

void SharedFolderCore::initialise(std::function<void(InitialiseResult)> done) {
    worker_.post([this, done = std::move(done)] {
        InitialiseResult result = initialisePage(*jobs_, list_, *watcher_);
        if (done) done(result);
    });
}

void SharedFolderCore::stopWatcher(std::function<void()> done) {
    worker_.post([this, done = std::move(done)] {
        watcher_->stop();
        if (done) done();
    });
}

void SharedFolderCore::startWatcher(std::function<void()> done) {
    worker_.post([this, done = std::move(done)] {
        watcher_->start();
        if (done) done();
    });
}

void SharedFolderCore::add(const std::string& folder, const std::string& displayName, Done done) {
    // Not synchronous: done receives Started once the job has begun on the jobs' thread.
    post([this, folder,
          displayName] { return addFolder(*jobs_, list_, *watcher_, folder, displayName); },
         std::move(done));
}

void SharedFolderCore::refresh(std::vector<std::string> selected, Done done) {
    post([this, selected = std::move(
                    selected)] { return page::refresh(*jobs_, list_, *watcher_, selected); },
         std::move(done));
}

void SharedFolderCore::refreshAll(Done done) {
    post([this] { return page::refreshAll(*jobs_, list_, *watcher_); }, std::move(done));
}

void SharedFolderCore::scheduledRefreshAll(Done done) {
    post(
        [this] {
            // Stopped here first, so even Busy and Nothing leave it stopped and need the restart
            // below.
            watcher_->stop();
            CommandResult result = page::refreshAll(*jobs_, list_, *watcher_);
            // Nothing to refresh, or refused: the watcher goes on as before.
            if (result != CommandResult::Started) watcher_->start();
            return result;
        },
        std::move(done));
}

void SharedFolderCore::deleteSelected(std::vector<std::string> selected, Done done) {
    post(
        [this, selected = std::move(selected)] {
            return page::deleteSelected(list_, *watcher_, selected, publishObserver_);
        },
        std::move(done));
}

void SharedFolderCore::deleteAll(Done done) {
    post([this] { return page::deleteAll(list_, *watcher_, publishObserver_); }, std::move(done));
}

}  // namespace velloran::catalogue::page
