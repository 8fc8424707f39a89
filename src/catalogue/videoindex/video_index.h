// The video index: a background job that runs the external indexer "videoi"
// once for every MPEG-family video of the catalogue, leaving one index file
// per video in the dump folder's "videoi" folder for the server.
//
// The controller keeps a count of pending requests and a running flag. The
// Add job requests a pass and starts the controller at its end; a start while
// a pass runs does nothing, and a pass that ends with requests left runs once
// more, so requests made during a pass cause one more full pass.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velloran::catalogue::videoindex {

struct VideoIndexOptions {
    std::string program = "videoi";  // found as the process starter finds programs
    std::string indexFolder;         // "" = the dump folder's "videoi" folder
    std::string catalogue;           // "" = the working copy "./rereva.dll"
};

// What one pass did, for tests and diagnostics.
struct VideoIndexPassResult {
    int listed = 0;          // rows of the video table
    int indexed = 0;         // indexer runs that left a non-empty index
    int alreadyIndexed = 0;  // skipped: the index file exists
    int unreadable = 0;      // skipped: the video cannot be opened
    int notStarted = 0;      // skipped: the indexer could not be started
    int emptyIndex = 0;      // the indexer left an empty index, deleted
};

// One pass over the catalogue's videos. `stop` ends the pass early (an
// indexer still running is ended).
VideoIndexPassResult runVideoIndexPass(const VideoIndexOptions& options,
                                       const std::atomic<bool>& stop);

class VideoIndexController {
  public:
    explicit VideoIndexController(VideoIndexOptions options = {});
    ~VideoIndexController();  // ends a running pass and waits for its thread
    VideoIndexController(const VideoIndexController&) = delete;
    VideoIndexController& operator=(const VideoIndexController&) = delete;

    // The process-wide controller the Add job uses.
    static VideoIndexController& instance();

    void request();  // one more pending request
    // Starts a pass on a worker thread when requests are pending and none runs.
    void start();

    bool running() const;
    int pendingRequests() const;
    int passesRun() const;
    // Blocks until no pass runs (or the time-out passes); true when idle.
    bool waitIdle(std::chrono::milliseconds timeout);

  private:
    void threadMain();

    VideoIndexOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int requests_ = 0;
    bool running_ = false;
    int passes_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace velloran::catalogue::videoindex
