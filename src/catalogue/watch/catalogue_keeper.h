// Keeps the catalogue of a program folder current without the Shared Folder
// page: takes the published catalogue back, reads the shared folders, runs the
// folder change watcher and the scheduled refresh on a timer of its own.
// `velloran-cli watch` runs it alone; `velloran-cli serve` beside the server.
#pragma once

#include "catalogue/page/catalogue_request.h"
#include "catalogue/page/command_worker.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/schedule/scheduler.h"
#include "catalogue/watch/folder_watcher.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velloran::catalogue::watch {

class CatalogueKeeper : public page::CatalogueRequestRunner,
                        private SchedulerHost,
                        private SchedulerActions,
                        private WatchObserver {
  public:
    // `log` receives one line per event (applied change, publish, schedule,
    // refresh, problem); it may be called from several threads, one at a time.
    explicit CatalogueKeeper(std::function<void(const std::string&)> log);
    ~CatalogueKeeper() override;

    // Page start without the widgets, then the watcher and the schedule.
    // False when the catalogue cannot be used.
    bool start();
    // Stops the timer and the watcher, waiting for the change or the refresh
    // in hand to finish, so that nothing is left half-written.
    void stop();

    // A catalogue command handed over from velloran-cli, run on a worker of
    // its own as the Shared Folder page would run it. After stop() every
    // request ends at once as cancelled.
    void runRequest(const page::CatalogueRequest& request, scan::ScanObserver* listener,
                    const std::atomic<bool>* cancelled,
                    std::function<void(page::CatalogueOutcome)> done) override;

    const scan::SharedFolderList& folders() const { return list_; }
    // Scheduled refreshes run so far.
    int refreshesRun() const { return refreshes_; }

  private:
    // SchedulerHost
    bool setTimer(int id, uint32_t intervalMs) override;
    void killTimer(int id) override;
    void setScheduleLabel(const std::string& text) override;
    // SchedulerActions
    bool scanJobRunning() override;
    void startScheduledRefreshAll() override;
    void startUpgradeRebuild() override;
    // WatchObserver
    void changeApplied(const AppliedChange& change) override;
    void burstPublished(long paths, bool serverNotified) override;
    void watchProblem(const std::string& folder, const std::string& reason, long others) override;
    void changesLost(const std::string& folder) override;
    void watcherStopped(long leftOver) override;

    void timerLoop();
    void say(const std::string& line);

    std::function<void(const std::string&)> log_;
    std::mutex logMutex_;
    scan::SharedFolderList list_;
    std::unique_ptr<FolderWatcher> watcher_;
    std::unique_ptr<scan::ScanJobs> jobs_;

    struct Timer {
        uint32_t intervalMs;
        std::chrono::steady_clock::time_point due;
    };
    std::mutex timerMutex_;
    std::condition_variable timerChanged_;
    std::map<int, Timer> timers_;
    bool stopping_ = false;
    std::thread timerThread_;
    int refreshes_ = 0;
    std::atomic<bool> requestsStopped_{true};
    // Last: its destructor runs what was posted while the rest still stands.
    page::CommandWorker requests_;
};

}  // namespace velloran::catalogue::watch
