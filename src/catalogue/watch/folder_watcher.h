// The folder change watcher: watches every shared folder with all folders
// below it, gathers the changes that arrive together into a burst, reads
// every changed path again in one transaction on its worker thread, and
// publishes once per burst, telling the server to reload.
//
// The scan jobs and the page's commands stop it around every write of the
// working copy and start it again afterwards. start and stop may be called
// from any thread; startAsync and stopAsync do the same on a worker of their
// own and report through the observer, so that a UI thread never waits.
// A stop ends the work in hand within a second: what was applied is
// published, and the paths not yet read are kept in kPendingFile and read
// first at the next start.
#pragma once

#include "catalogue/scan/watcher_control.h"
#include "catalogue/watch/change_applier.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velloran::catalogue::watch {

class FolderWatcher final : public scan::WatcherControl {
  public:
    // A burst ends after this long without a new change ...
    static constexpr std::chrono::milliseconds kQuietTime{10};
    // ... or this long after its first change, during a steady stream.
    static constexpr std::chrono::milliseconds kLongestBurst{400};
    // The changes a stop left unread (in the program folder).
    static constexpr char kPendingFile[] = "WatchPending.lst";

    explicit FolderWatcher(WatchEnvironment env);
    ~FolderWatcher() override;  // stops the thread

    // False when the path is watched already (exact text) or is not a folder
    // that can be opened. Takes effect at the next start.
    bool addFolder(const std::string& path) override;
    void removeFolder(const std::string& path) override;
    void clear() override;
    // Lays the watches and starts the worker when at least one folder is
    // listed; returns once every change made after it will be seen.
    void start() override;
    // Ends the worker (within a second, whatever its backlog).
    void stop() override;
    // The same without blocking: the observer hears watcherStarted, and
    // watcherStopped, when they are done. (The worker tells watcherStopped
    // whichever form stopped it.)
    void startAsync();
    void stopAsync();

    bool running() const { return running_.load(); }
    std::vector<std::string> folders() const;
    // Paths read again and bursts published since construction (tests and
    // the burst benchmark).
    long changesApplied() const { return applied_.load(); }
    long publishes() const { return publishes_.load(); }

  private:
    void startLocked();
    bool stopLocked();  // false when it was not running
    void run(std::shared_ptr<platform::ChangeNotifier> notifier,
             std::map<int, std::string> rootById, ChangeSet initial);
    void take(const platform::ChangeBatch& batch, const std::map<int, std::string>& rootById,
              ChangeSet& set);
    // Applies and publishes one burst; returns what is left unapplied.
    ChangeSet applyBurst(const ChangeSet& set, const std::vector<std::string>& watched);
    void reportProblems(std::vector<platform::WatchProblem> problems);
    void saveLeftOver(const ChangeSet& left);
    void controlLoop();

    WatchEnvironment env_;
    mutable std::mutex mutex_;  // folders_
    std::vector<std::string> folders_;

    std::mutex controlMutex_;  // start and stop, one at a time
    std::shared_ptr<platform::ChangeNotifier> notifier_;
    std::thread thread_;
    std::atomic<int> stopping_{0};
    std::atomic<bool> running_{false};
    std::set<std::string> reasonsReported_;

    std::atomic<long> applied_{0};
    std::atomic<long> publishes_{0};

    // The worker of startAsync and stopAsync.
    enum class Command { Start, Stop, Quit };
    std::mutex commandMutex_;
    std::condition_variable commandReady_;
    std::deque<Command> commands_;
    std::thread controlThread_;
};

}  // namespace velloran::catalogue::watch
