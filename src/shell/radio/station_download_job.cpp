/*
 * Runs one worker thread that takes queued texts in order and downloads each with downloadStation,
 * calling the observer outside the lock. All shared state sits under mutex_ except cancel_, which
 * is atomic because the curl progress callback reads it during a transfer.
 */
#include "shell/radio/station_download_job.h"

namespace velloran::shell {

StationDownloadJob::StationDownloadJob(std::string folder, StationDownloadObserver* observer,
                                       StationDownloadOptions options)
    : folder_(std::move(folder)), observer_(observer), options_(options) {
    // Started last, after every member the worker reads has been initialised.
    worker_ = std::thread([this] { run(); });
}

StationDownloadJob::~StationDownloadJob() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        // Stops a running download through the progress callback, so join() does not wait out its
        // time-out.
        cancel_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void StationDownloadJob::add(std::string text) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(text));
    }
    wake_.notify_one();
}

void StationDownloadJob::cancel() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    // Set only while a download runs; run() clears it anyway when it takes the next text.
    if (running_) cancel_ = true;
}

size_t StationDownloadJob::pending() const {
    std::lock_guard lock(mutex_);
    // running_ is 0 or 1, so this counts the queue plus the download in progress.
    return queue_.size() + running_;
}

void StationDownloadJob::run() {
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            text = std::move(queue_.front());
            queue_.pop_front();
            running_ = 1;
            cancel_ = false;
        }
        StationDownloadResult result;
        try {
            const DroppedLink link = acceptDroppedText(text);
            // Texts that fail the link check get no downloadStarted, only a downloadFinished with
            // Ignored or Refused.
            if (link.accepted() && observer_) observer_->downloadStarted(link.url);
            result = downloadStation(link, folder_, options_, &cancel_, [&](uint64_t received) {
                if (observer_) observer_->downloadProgress(link.url, received);
            });
        } catch (const std::exception& e) {
            result.status = StationDownloadStatus::WriteFailed;
            result.message = std::string("The download failed: ") + e.what();
        }
        {
            std::lock_guard lock(mutex_);
            // Cleared before downloadFinished, so a pending() call from the observer no longer
            // counts this download.
            running_ = 0;
        }
        if (observer_) observer_->downloadFinished(result);
    }
}

}  // namespace velloran::shell
