/*
 * Runs the folder change watcher. It keeps a list of watched folders, runs a thread that gathers
 * changes into bursts and applies each burst to the working copy, and can run a control thread
 * that carries out queued start and stop commands in order. startLocked and stopLocked run only
 * under controlMutex_, so a direct start() or stop() never overlaps a queued one. Changes left
 * unapplied at a stop go to kPendingFile, which the next start reads as its first work.
 */
#include "catalogue/watch/folder_watcher.h"

#include "catalogue/db/writer_lock.h"
#include "catalogue/publish/publish.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <algorithm>

namespace velloran::catalogue::watch {

using Clock = std::chrono::steady_clock;

FolderWatcher::FolderWatcher(WatchEnvironment env) : env_(std::move(env)) {}

// Quit is queued behind any pending commands, so those run first. The watcher thread is stopped
// only after the control thread has ended.
FolderWatcher::~FolderWatcher() {
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        commands_.push_back(Command::Quit);
    }
    commandReady_.notify_all();
    if (controlThread_.joinable()) controlThread_.join();
    stop();
}

bool FolderWatcher::addFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A duplicate, or a path that is not a folder at the moment, is refused. The thread watches
    // the list as it was at the last start.
    if (std::find(folders_.begin(), folders_.end(), path) != folders_.end()) return false;
    if (!platform::isDirectory(path)) return false;
    folders_.push_back(path);
    return true;
}

void FolderWatcher::removeFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(folders_.begin(), folders_.end(), path);
    if (it != folders_.end()) folders_.erase(it);
}

void FolderWatcher::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.clear();
}

std::vector<std::string> FolderWatcher::folders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_;
}

void FolderWatcher::start() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    startLocked();
}

void FolderWatcher::stop() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    stopLocked();
}

void FolderWatcher::startAsync() {
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        commands_.push_back(Command::Start);
        // The first queued command creates the control thread, which lives until the destructor's
        // Quit.
        if (!controlThread_.joinable())
            controlThread_ = std::thread(&FolderWatcher::controlLoop, this);
    }
    commandReady_.notify_all();
}

void FolderWatcher::stopAsync() {
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        commands_.push_back(Command::Stop);
        if (!controlThread_.joinable())
            controlThread_ = std::thread(&FolderWatcher::controlLoop, this);
    }
    commandReady_.notify_all();
}

void FolderWatcher::controlLoop() {
    for (;;) {
        Command command;
        {
            std::unique_lock<std::mutex> lock(commandMutex_);
            commandReady_.wait(lock, [&] { return !commands_.empty(); });
            command = commands_.front();
            commands_.pop_front();
        }
        if (command == Command::Quit) return;
        std::lock_guard<std::mutex> lock(controlMutex_);
        if (command == Command::Start) {
            startLocked();
            if (env_.observer) env_.observer->watcherStarted(running());
        } else if (!stopLocked() && env_.observer) {
            env_.observer->watcherStopped(0);  // it was not running
        }
    }
}

void FolderWatcher::startLocked() {
    // A second start while the thread runs does nothing. An empty folder list or a missing
    // notifier starts no thread.
    if (thread_.joinable()) return;
    std::vector<std::string> roots = folders();
    if (roots.empty()) return;
    notifier_ = platform::ChangeNotifier::create();
    if (!notifier_) {
        if (env_.observer)
            env_.observer->watchProblem("", "folder change notification is not available", 0);
        return;
    }
    reasonsReported_.clear();
    // The watches are laid before start() returns, so that no change made
    // after it is missed.
    std::map<int, std::string> rootById;
    std::vector<platform::WatchProblem> problems;
    for (const auto& root : roots) {
        platform::WatchProblem problem;
        int id = notifier_->addFolder(root, &problem);
        // An id above zero means the watch was laid; a folder that fails adds a problem and is not
        // watched.
        if (id > 0)
            rootById[id] = platform::withTrailingSeparator(root);
        else
            problems.push_back(problem);
    }
    for (auto& p : notifier_->takeProblems()) problems.push_back(std::move(p));
    reportProblems(std::move(problems));

    // What the last stop left unread comes first.
    ChangeSet initial;
    std::string text;
    if (platform::readFile(kPendingFile, text)) initial = ChangeSet::parse(text);

    // stopping_ is cleared before the thread starts, so an earlier stop cannot end the new run at
    // once.
    stopping_.store(0);
    running_.store(true);
    thread_ =
        std::thread(&FolderWatcher::run, this, notifier_, std::move(rootById), std::move(initial));
}

bool FolderWatcher::stopLocked() {
    if (!thread_.joinable()) return false;
    // The wake breaks the thread's unbounded wait so that it sees stopping_. The join means run
    // has saved what was left before this returns.
    stopping_.store(1);
    notifier_->wake();
    thread_.join();
    notifier_.reset();
    running_.store(false);
    return true;
}

void FolderWatcher::reportProblems(std::vector<platform::WatchProblem> problems) {
    // Once per reason and start: a full watch table fails for every folder
    // that follows, and one message says it all.
    std::map<std::string, std::pair<std::string, long>> byReason;
    // Example: three problems with reason R for folders A, B and C give one watchProblem(A, R, 2).
    // A later R in the same start is dropped.
    for (const auto& p : problems) {
        if (reasonsReported_.count(p.reason)) continue;
        auto& entry = byReason[p.reason];
        if (entry.first.empty())
            entry.first = p.folder;
        else
            entry.second++;
    }
    for (const auto& [reason, first] : byReason) {
        reasonsReported_.insert(reason);
        if (env_.observer) env_.observer->watchProblem(first.first, reason, first.second);
    }
}

void FolderWatcher::take(const platform::ChangeBatch& batch,
                         const std::map<int, std::string>& rootById, ChangeSet& set) {
    auto root = rootById.find(batch.folderId);
    // A batch whose id is unknown is dropped.
    if (root == rootById.end()) return;
    if (batch.overflow) {
        // The lost changes are unknown: the whole shared folder is read again.
        set.addFolder(root->second);
        if (env_.observer) env_.observer->changesLost(root->second);
        return;
    }
    for (const auto& record : batch.records) set.add(root->second, record);
}

ChangeSet FolderWatcher::applyBurst(const ChangeSet& set, const std::vector<std::string>& watched) {
    // Another program (a velloran-cli command) may be writing the working
    // copy: the burst waits for its publish, and holds the lock to its own.
    db::WriterLock writer({}, [this] { return stopping_.load(); });
    // If the lock is not taken, which can happen when stopping_ ends the wait for it, the whole
    // set comes back as left.
    if (!writer.held()) return set;
    ApplyResult result = applyChanges(set, watched, env_, stopping_);
    if (!result.opened) return result.left;
    applied_ += result.applied;
    if (result.changed) {
        // The writing connection is closed: the copy is a whole state.
        publish::publishCatalogue();
        bool notified = publish::notifyServer();
        publishes_++;
        if (env_.observer) {
            for (const auto& c : result.done)
                env_.observer->changeApplied({c.action, c.path, c.isDirectory});
            env_.observer->burstPublished(result.applied, notified);
        }
    }
    return result.left;
}

void FolderWatcher::saveLeftOver(const ChangeSet& left) {
    if (left.empty())
        platform::removeFile(kPendingFile);
    else
        platform::writeFileAtomic(kPendingFile, left.serialise());
}

void FolderWatcher::run(std::shared_ptr<platform::ChangeNotifier> notifier,
                        std::map<int, std::string> rootById, ChangeSet set) {
    std::vector<std::string> watched;
    for (const auto& [id, root] : rootById) watched.push_back(root);
    bool waitForNews = false;  // the working copy could not be opened: retry on the next change
    while (stopping_.load() == 0) {
        platform::ChangeBatch batch;
        if (set.empty() || waitForNews) {
            // With nothing held, or after a burst that made no progress, the thread blocks until a
            // change arrives or the stop wakes it; a false return goes back to the loop test.
            if (!notifier->wait(batch, std::chrono::milliseconds(-1))) continue;
            take(batch, rootById, set);
            waitForNews = false;
        }
        // Gather the burst: until the changes pause, or for a bounded time
        // while they keep coming.
        auto first = Clock::now();
        while (stopping_.load() == 0) {
            // Each wait lasts the quiet time, or what remains of the longest burst if that is
            // less. The extra millisecond keeps the cast from rounding a small positive remainder
            // down to zero.
            auto left = std::min<Clock::duration>(kQuietTime, first + kLongestBurst - Clock::now());
            if (left <= Clock::duration::zero()) break;
            if (!notifier->wait(batch, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                           std::chrono::milliseconds(1)))
                break;
            take(batch, rootById, set);
        }
        reportProblems(notifier->takeProblems());
        if (set.empty()) continue;
        bool hadPending = platform::fileExists(kPendingFile);
        ChangeSet left = applyBurst(set, watched);
        // When no path was applied, the next round waits for a new change instead of retrying at
        // once.
        waitForNews = left.size() == set.size() && stopping_.load() == 0;
        set = std::move(left);
        // The pending file read at start is removed once its paths, and everything since, have
        // been applied.
        if (hadPending && set.empty() && stopping_.load() == 0) platform::removeFile(kPendingFile);
    }
    // Changes the system holds already are kept for the next start too.
    platform::ChangeBatch batch;
    auto until = Clock::now() + std::chrono::milliseconds(200);
    bool drained = false;
    // For up to 200 ms the drain polls without waiting. Any poll that returns nothing ends it,
    // except one woken by the stop.
    while (!drained && Clock::now() < until) {
        bool woken = false;
        if (notifier->wait(batch, std::chrono::milliseconds(0), &woken))
            take(batch, rootById, set);
        else if (!woken)
            drained = true;  // nothing more (a wake of the stop is passed over)
    }
    // More than could be taken in time: the shared folders are read again.
    if (!drained)
        for (const auto& root : watched) set.addFolder(root);
    // The left-over set replaces kPendingFile, or removes it when empty. The count sent to the
    // observer still includes paths that lie under held folders.
    saveLeftOver(set);
    running_.store(false);
    if (env_.observer) env_.observer->watcherStopped(static_cast<long>(set.size()));
}

}  // namespace velloran::catalogue::watch
