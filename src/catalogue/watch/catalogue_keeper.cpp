/*
 * Runs the catalogue without a page. It brings up the shared-folder page logic and owns the
 * watcher. It acts as its own SchedulerHost and SchedulerActions, with a private thread standing
 * in for page timers. start initialises the page and arms the schedule before the timer thread
 * runs. Requests are posted to requests_ and run against the same jobs, list and watcher. stop
 * shuts these down in a set order, and every message goes out through say.
 */
#include "catalogue/watch/catalogue_keeper.h"

#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/scan/job_state.h"

namespace velloran::catalogue::watch {

namespace {

const char* actionWord(int action) {
    switch (action) {
        case platform::kChangeAdded:
            return "added";
        case platform::kChangeRemoved:
            return "removed";
        case platform::kChangeOldName:
            return "renamed from";
        case platform::kChangeNewName:
            return "renamed to";
        case platform::kChangeModified:
            return "changed";
        default:
            return "read again";
    }
}

}  // namespace

CatalogueKeeper::CatalogueKeeper(std::function<void(const std::string&)> log)
    : log_(std::move(log)) {
    WatchEnvironment env;
    env.sharedFolders = &list_;
    env.observer = this;
    // The watcher is built before jobs_ because the job context takes its pointer.
    watcher_ = std::make_unique<FolderWatcher>(env);
    jobs_ = std::make_unique<scan::ScanJobs>(
        scan::JobContext{&list_, watcher_.get(), nullptr, nullptr, {}, {}});
}

CatalogueKeeper::~CatalogueKeeper() {
    stop();
}

void CatalogueKeeper::say(const std::string& line) {
    if (!log_) return;
    // say can be reached from the timer thread and from request runs, so the lock keeps lines
    // whole.
    std::lock_guard<std::mutex> lock(logMutex_);
    log_(line);
}

bool CatalogueKeeper::start() {
    page::InitialiseResult init = page::initialisePage(*jobs_, list_, *watcher_);
    for (const auto& folder : list_.items()) say("watching " + folder);
    if (init.upgradeStarted) say("upgrading the catalogue of an earlier release");
    armScheduler(*this);
    if (init.subfolderTableCreated && !list_.empty()) {
        // The folder table was created anew: rebuild once everything runs.
        std::lock_guard<std::mutex> lock(timerMutex_);
        // Due now rather than one interval ahead, so the rebuild fires as soon as the timer thread
        // runs, then every 100 ms until onPageTimer kills it.
        timers_[kUpgradeTimerId] = {kUpgradeTimerMs, std::chrono::steady_clock::now()};
    }
    stopping_ = false;
    timerThread_ = std::thread(&CatalogueKeeper::timerLoop, this);
    requestsStopped_.store(false);
    return true;
}

void CatalogueKeeper::runRequest(const page::CatalogueRequest& request,
                                 scan::ScanObserver* listener, const std::atomic<bool>* cancelled,
                                 std::function<void(page::CatalogueOutcome)> done) {
    auto run = [this, request, listener, cancelled, done = std::move(done)] {
        page::CatalogueOutcome outcome;
        // Checked again when the run executes, so a run that starts after stop reports Cancelled
        // without touching the catalogue.
        if (requestsStopped_.load()) {
            outcome.status = page::RequestStatus::Cancelled;
        } else {
            say(std::string("velloran-cli ") + page::requestCommandName(request.kind) +
                " handed over");
            outcome = page::runCatalogueRequest(
                {*jobs_, list_, *watcher_, nullptr}, request, listener, [this, cancelled] {
                    // Either the keeper's stop or the caller's own flag cancels; a null flag
                    // counts as never set.
                    return requestsStopped_.load() || (cancelled && cancelled->load());
                });
            say(std::string("velloran-cli ") + page::requestCommandName(request.kind) + ": " +
                page::requestStatusWords(outcome.status));
        }
        if (done) done(std::move(outcome));
    };
    if (requestsStopped_.load()) {
        // After stop the run happens here on the caller's thread, so done is still called, with
        // Cancelled.
        run();  // nothing may be queued behind a stop
        return;
    }
    requests_.post(std::move(run));
}

void CatalogueKeeper::stop() {
    {
        std::lock_guard<std::mutex> lock(timerMutex_);
        stopping_ = true;
    }
    // A refresh in hand is cancelled the way the Cancel button does it: the
    // working copy goes back to the published catalogue.
    requestsStopped_.store(true);
    if (scan::ScanJobs::busy()) scan::CancelFlag.store(1);
    timerChanged_.notify_all();
    // The timer thread is joined before waiting on jobs, so no scheduled refresh can start behind
    // the wait. The joinable check lets a second stop, such as the destructor's, skip the join.
    if (timerThread_.joinable()) timerThread_.join();
    jobs_->wait();  // an upgrade job started at page start
    // A handed-over request waiting for the job in hand ends as cancelled.
    requests_.waitIdle();
    // The watcher stops last, after the jobs and requests that use it have been waited for.
    watcher_->stop();
}

bool CatalogueKeeper::setTimer(int id, uint32_t intervalMs) {
    {
        std::lock_guard<std::mutex> lock(timerMutex_);
        timers_[id] = {intervalMs,
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs)};
    }
    // Wakes the loop so it re-picks the earliest due time.
    timerChanged_.notify_all();
    // Always true here, so the failure label of armFromText never appears in this host.
    return true;
}

void CatalogueKeeper::killTimer(int id) {
    std::lock_guard<std::mutex> lock(timerMutex_);
    // No notify: the loop wakes at the old due time, finds the id gone and waits again.
    timers_.erase(id);
}

void CatalogueKeeper::setScheduleLabel(const std::string& text) {
    std::string shown = text;
    if (!shown.empty() && shown[0] == '\t') shown.erase(0, 1);
    say("schedule: " + shown);
}

bool CatalogueKeeper::scanJobRunning() {
    return scan::ScanJobs::busy();
}

void CatalogueKeeper::startScheduledRefreshAll() {
    if (list_.empty()) return;  // nothing is shared: nothing to refresh
    say("scheduled refresh of every shared folder");
    page::rebuildCatalogue(*jobs_, list_, *watcher_, true);
    refreshes_++;
    say("published (scheduled refresh)");
}

void CatalogueKeeper::startUpgradeRebuild() {
    say("rebuilding the catalogue");
    page::rebuildCatalogue(*jobs_, list_, *watcher_, true);
    say("published (rebuild)");
}

void CatalogueKeeper::changeApplied(const AppliedChange& change) {
    say(std::string(actionWord(change.action)) + (change.isDirectory ? " folder " : " ") +
        change.path);
}

void CatalogueKeeper::burstPublished(long /*paths*/, bool serverNotified) {
    say(serverNotified ? "published, server told to reload" : "published (no server running)");
}

void CatalogueKeeper::watchProblem(const std::string& folder, const std::string& reason,
                                   long others) {
    std::string what = folder.empty() ? std::string("folders") : folder;
    // An empty folder with others 3 gives "not watched: folders and 3 more folders below the
    // shared ones".
    if (others > 0)
        what += " and " + std::to_string(others) + " more folders below the shared ones";
    say("not watched: " + what + ": " + reason + "; " +
        watchProblemAdvice(reason, scheduledRefreshOn()));
}

void CatalogueKeeper::changesLost(const std::string& folder) {
    say("changes lost in " + folder + " (too many at once): reading the whole folder again");
}

void CatalogueKeeper::watcherStopped(long leftOver) {
    if (leftOver > 0)
        say(std::to_string(leftOver) +
            " changed paths not applied yet: they are read again at the next start");
}

void CatalogueKeeper::timerLoop() {
    std::unique_lock<std::mutex> lock(timerMutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            timerChanged_.wait(lock);
            continue;
        }
        auto next = timers_.begin();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due < next->second.due) next = it;
        // A notify or spurious wake re-evaluates from the top, picking up added, re-armed or
        // killed timers.
        if (timerChanged_.wait_until(lock, next->second.due) != std::cv_status::timeout) continue;
        auto fired = timers_.find(next->first);
        // Looked up again by id, since the timer may have been killed or re-armed while the wait
        // released the lock.
        if (fired == timers_.end() || std::chrono::steady_clock::now() < fired->second.due)
            continue;
        int id = fired->first;
        // Periodic: the next tick comes one full period after this one.
        fired->second.due += std::chrono::milliseconds(fired->second.intervalMs);
        // Unlocked because onPageTimer may call killTimer, which takes timerMutex_, and may run a
        // whole refresh.
        lock.unlock();
        onPageTimer(id, *this, *this);
        lock.lock();
    }
}

}  // namespace velloran::catalogue::watch
