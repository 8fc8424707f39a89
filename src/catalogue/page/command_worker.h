// One worker thread that runs the Shared Folder page's commands in the order
// they were posted. Deleting folders (with its publish, which may wait for the
// server's mutex), starting the change watcher (which lays a watch on every
// folder below the shared ones) and stopping it (which waits for the change in
// hand) all take time that the window must not spend frozen: the page posts
// them here and shows the result when the completion comes back.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velloran::catalogue::page {

class CommandWorker {
  public:
    CommandWorker();
    // Runs what was posted before, then ends the thread.
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues `task`; it runs on the worker after every task posted before it.
    // A task that throws is reported on standard output and the worker goes on.
    void post(std::function<void()> task);
    // True while a task runs or waits.
    bool busy() const;
    // Waits until every task posted so far has run.
    void waitIdle();

  private:
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velloran::catalogue::page
