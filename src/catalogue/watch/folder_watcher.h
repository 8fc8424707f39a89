// The folder change watcher: watches every shared folder with all folders
// below it, and applies each file or folder that appears, disappears or
// changes its name to the working copy on one worker thread, publishing after
// each change and telling the server to reload.
//
// The scan jobs and the page's commands stop it around every write of the
// working copy (stop() waits until the change in hand is finished) and start
// it again afterwards. Folders are added and removed while it is stopped; the
// watches are laid when it starts, as requests were issued at thread start.
#pragma once

#include "catalogue/scan/watcher_control.h"
#include "catalogue/watch/change_handler.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velloran::catalogue::watch {

class FolderWatcher final : public scan::WatcherControl {
  public:
    explicit FolderWatcher(WatchEnvironment env);
    ~FolderWatcher() override;  // stops the thread

    // False when the path is watched already (exact text) or is not a folder
    // that can be opened.
    bool addFolder(const std::string& path) override;
    void removeFolder(const std::string& path) override;
    void clear() override;
    // Starts the worker when at least one folder is listed.
    void start() override;
    // Sends the quit packet and waits for the worker to finish.
    void stop() override;

    bool running() const { return thread_.joinable(); }
    std::vector<std::string> folders() const;
    // Changes applied since construction (tests and the burst benchmark).
    long changesApplied() const { return applied_.load(); }

  private:
    void run(std::shared_ptr<platform::ChangeNotifier> notifier,
             std::map<int, std::string> rootById);

    WatchEnvironment env_;
    mutable std::mutex mutex_;
    std::vector<std::string> folders_;
    std::shared_ptr<platform::ChangeNotifier> notifier_;
    std::thread thread_;
    std::atomic<long> applied_{0};
};

}  // namespace velloran::catalogue::watch
