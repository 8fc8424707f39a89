/*
 * Runs catalogue write operations on one background thread, in the order they were pushed. Pushers
 * block while the queue is full. The writer takes each burst under the lock and runs it unlocked.
 * One condition variable serves pushers, the writer and drain, so every change notifies all
 * waiters.
 */
#include "catalogue/scan/write_queue.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace velloran::catalogue::scan {

// A capacity of 0 becomes 1. thread_ is declared last, so the other members exist before run
// starts.
WriteQueue::WriteQueue(size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), thread_(&WriteQueue::run, this) {}

WriteQueue::~WriteQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteQueue::push(std::function<void()> operation) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < capacity_; });
    queue_.push_back(std::move(operation));
    lock.unlock();
    changed_.notify_all();
}

void WriteQueue::pushAll(std::vector<std::function<void()>>& operations) {
    if (operations.empty()) return;
    std::unique_lock lock(mutex_);
    // This waits for only one free slot. With capacity 4096 and 4095 queued, a batch of 10 leaves
    // 4105 queued.
    changed_.wait(lock, [this] { return queue_.size() < capacity_; });
    for (auto& operation : operations) queue_.push_back(std::move(operation));
    operations.clear();
    lock.unlock();
    changed_.notify_all();
}

void WriteQueue::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void WriteQueue::run() {
    std::vector<std::function<void()>> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;  // stopping, nothing left
            // Take everything at once: one lock round per burst, not per row.
            batch.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
            queue_.clear();
            // This is set under the same lock as the clear, so drain never sees an empty queue
            // while a batch is still unrun.
            running_ = batch.size();
        }
        changed_.notify_all();  // room for the walk again
        for (auto& operation : batch) {
            try {
                operation();
            } catch (...) {
                std::printf("scan: a catalogue write ended with an error\n");
            }
        }
        batch.clear();
        {
            std::lock_guard lock(mutex_);
            running_ = 0;
        }
        changed_.notify_all();
    }
}

}  // namespace velloran::catalogue::scan
