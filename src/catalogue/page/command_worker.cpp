/*
 * Runs posted tasks one at a time, first in first out, on a single thread; posters, the loop and
 * waiters share one mutex and one condition variable.
 */
#include "catalogue/page/command_worker.h"

#include <cstdio>

namespace velloran::catalogue::page {

// thread_ is declared last, so the mutex, queue and flags exist before loop runs.
CommandWorker::CommandWorker() : thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CommandWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

bool CommandWorker::busy() const {
    std::lock_guard lock(mutex_);
    return running_ || !tasks_.empty();
}

void CommandWorker::waitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !running_ && tasks_.empty(); });
}

void CommandWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // An empty queue ends the loop only once stopping_ is set, so the destructor joins after
        // every queued task.
        if (tasks_.empty()) return;  // stopping, and everything has run
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        // Unlocked while the task runs so post and busy don't wait on it; running_ keeps busy true
        // meanwhile.
        lock.unlock();
        try {
            task();
        } catch (...) {
            std::printf("page command: ended with an error\n");
        }
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace velloran::catalogue::page
