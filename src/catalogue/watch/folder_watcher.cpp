#include "catalogue/db/writer_lock.h"
#include "catalogue/watch/folder_watcher.h"

#include "platform/dir.h"

#include <algorithm>
#include <map>

namespace velloran::catalogue::watch {

FolderWatcher::FolderWatcher(WatchEnvironment env) : env_(std::move(env)) {}

FolderWatcher::~FolderWatcher() {
    stop();
}

bool FolderWatcher::addFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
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
    if (thread_.joinable()) return;
    std::vector<std::string> roots = folders();
    if (roots.empty()) return;
    notifier_ = platform::ChangeNotifier::create();
    if (!notifier_) {
        if (env_.observer)
            env_.observer->watchProblem("", "folder change notification is not available");
        return;
    }
    // The watches are laid before start() returns, so that no change made
    // after it is missed.
    std::map<int, std::string> rootById;
    for (const auto& root : roots) {
        platform::WatchProblem problem;
        int id = notifier_->addFolder(root, &problem);
        if (id > 0)
            rootById[id] = root;
        else if (env_.observer)
            env_.observer->watchProblem(problem.folder, problem.reason);
    }
    if (env_.observer)
        for (const auto& p : notifier_->takeProblems())
            env_.observer->watchProblem(p.folder, p.reason);
    thread_ = std::thread(&FolderWatcher::run, this, notifier_, std::move(rootById));
}

void FolderWatcher::stop() {
    if (!thread_.joinable()) return;
    notifier_->wake();
    thread_.join();
    notifier_.reset();
}

void FolderWatcher::run(std::shared_ptr<platform::ChangeNotifier> notifier,
                        std::map<int, std::string> rootById) {
    auto reportProblems = [&] {
        if (!env_.observer) return;
        for (const auto& p : notifier->takeProblems())
            env_.observer->watchProblem(p.folder, p.reason);
    };
    for (;;) {
        platform::ChangeBatch batch;
        bool woken = false;
        if (!notifier->wait(batch, std::chrono::milliseconds(-1), &woken)) {
            if (woken) return;  // the quit packet
            continue;
        }
        auto root = rootById.find(batch.folderId);
        if (root == rootById.end()) continue;
        if (batch.overflow) {
            if (env_.observer) env_.observer->changesLost(root->second);
            continue;
        }
        for (const auto& record : batch.records) {
            // Another program (a velloran-cli command) may be writing the
            // working copy: the change waits for its publish.
            db::WriterLock writer;
            if (!writer.held()) continue;
            if (applyChange(root->second, record, env_) == ChangeOutcome::Published) applied_++;
        }
        reportProblems();
    }
}

}  // namespace velloran::catalogue::watch
