// A single writer thread for a scan: the walk lists folders and reads tags
// while the writer inserts the rows it has already built, in the order they
// were handed over. The catalogue connection is touched only by the writer
// while the queue runs, so the rows are exactly those of an inline walk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velloran::catalogue::scan {

class WriteQueue {
  public:
    // About `capacity` operations wait at most; the walk waits beyond that.
    explicit WriteQueue(size_t capacity = 4096);
    ~WriteQueue();  // runs what is queued, then ends the thread
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    void push(std::function<void()> operation);
    // Hands over several operations at once (one lock round for all).
    void pushAll(std::vector<std::function<void()>>& operations);
    // Returns once every operation pushed so far has run.
    void drain();

  private:
    void run();

    size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    size_t running_ = 0;  // operations taken off the queue and not finished
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velloran::catalogue::scan
