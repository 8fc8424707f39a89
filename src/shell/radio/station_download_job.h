// Station downloads off the caller's thread: dropped texts are queued and
// downloaded one after the other on a worker thread of the job's own, so the
// window that took the drop stays responsive. The observer is called on that
// worker thread; a window moves the calls onto its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "shell/radio/station_download.h"

namespace velloran::shell {

class StationDownloadObserver {
  public:
    virtual ~StationDownloadObserver() = default;
    virtual void downloadStarted(const std::string& /*url*/) {}
    virtual void downloadProgress(const std::string& /*url*/, uint64_t /*received*/) {}
    virtual void downloadFinished(const StationDownloadResult& result) = 0;
};

class StationDownloadJob {
  public:
    StationDownloadJob(std::string folder, StationDownloadObserver* observer,
                       StationDownloadOptions options = {});
    // Cancels what runs, drops what waits, and joins the worker.
    ~StationDownloadJob();
    StationDownloadJob(const StationDownloadJob&) = delete;
    StationDownloadJob& operator=(const StationDownloadJob&) = delete;

    // Queues a dropped text. Texts that are no station link are reported as
    // finished (Ignored or Refused) without a download.
    void add(std::string text);
    // Cancels the running download and drops the queued ones.
    void cancel();
    // Downloads running or waiting.
    size_t pending() const;

  private:
    void run();

    const std::string folder_;
    StationDownloadObserver* const observer_;
    const StationDownloadOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace velloran::shell
