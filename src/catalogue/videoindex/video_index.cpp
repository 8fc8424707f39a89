#include "catalogue/videoindex/video_index.h"

#include "app/folders.h"
#include "app/server_interface.h"
#include "catalogue/videoindex/index_naming.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/video_queries.h"
#include "media/extract.h"
#include "media/video/mpeg_video.h"
#include "platform/dir.h"
#include "platform/process.h"

#include <cstdio>

namespace velloran::catalogue::videoindex {

namespace {

// The kind argument of one video, or "" when the video cannot be opened.
// The content probe tries the picture and audio parsers before the video
// ones for files under 10 MiB, and the MPEG audio parser claims an MPEG
// program stream by its audio packets; the MPEG video parser is therefore
// asked first, and the probe decides only what it does not recognise.
std::string probeKind(const std::string& video) {
    media::MediaFile file;
    if (!file.open(video)) return {};
    std::string codec;
    media::MediaInfo info;
    if (media::InitMediaInfo(&info) != 0) return {};
    if (media::ParseMpegVideo(&info, &file, 0) >= 0) {
        if (const char* c = media::GetMediaString(&info, "VIDEOCODEC")) codec = c;
    }
    media::FreeMediaInfo(&info);
    if (codec.empty()) {
        media::MediaInfo probed;
        if (media::InitMediaInfo(&probed) != 0) return {};
        file.seek(0);
        media::ProbeMediaFile(&probed, &file);
        if (const char* c = media::GetMediaString(&probed, "VIDEOCODEC")) codec = c;
        media::FreeMediaInfo(&probed);
    }
    return indexerKind(codec, video);
}

// Waits for the indexer in short slices so that a stop request is honoured.
void waitForIndexer(platform::Process& indexer, const std::atomic<bool>& stop) {
    while (!indexer.wait(std::chrono::milliseconds(100))) {
        if (stop.load()) {
            indexer.terminate(1);
            indexer.wait();
            return;
        }
    }
}

}  // namespace

VideoIndexPassResult runVideoIndexPass(const VideoIndexOptions& options,
                                       const std::atomic<bool>& stop) {
    VideoIndexPassResult result;
    std::string folder =
        options.indexFolder.empty() ? app::VideoIndexFolder() : options.indexFolder;
    std::string catalogue =
        options.catalogue.empty() ? std::string(app::kWorkingCatalogue) : options.catalogue;
    std::vector<std::string> videos;
    {
        db::SqliteDb db;
        if (db.openExisting(catalogue) != 0) {
            std::printf("Open DB failed!\n");
            return result;
        }
        videos = db::listVideoFilenames(db);
    }
    result.listed = static_cast<int>(videos.size());
    for (const std::string& video : videos) {
        if (stop.load()) break;
        if (!isIndexedVideo(video)) continue;
        std::string index = indexFilePath(folder, video);
        if (platform::fileExists(index) && !platform::isDirectory(index)) {
            ++result.alreadyIndexed;
            continue;
        }
        std::string kind = probeKind(video);
        if (kind.empty()) {
            ++result.unreadable;
            continue;
        }
        if (!passableOnCommandLine(video) || !passableOnCommandLine(index)) {
            std::printf("video index: cannot pass %s to the indexer\n", video.c_str());
            ++result.notStarted;
            continue;
        }
        platform::StartOptions start;
        start.hiddenWindow = true;
        auto indexer = platform::Process::start(
            indexerCommandLine(options.program, kind, video, index), start);
        if (!indexer) {
            // The indexer is a separate program; without it this video simply
            // gets no index now and is retried on the next pass.
            ++result.notStarted;
            continue;
        }
        waitForIndexer(*indexer, stop);
        uint64_t size = 0;
        if (platform::fileSize(index, size)) {
            if (size == 0) {
                platform::removeFile(index);
                ++result.emptyIndex;
            } else {
                ++result.indexed;
            }
        }
    }
    return result;
}

VideoIndexController::VideoIndexController(VideoIndexOptions options)
    : options_(std::move(options)) {}

VideoIndexController::~VideoIndexController() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

VideoIndexController& VideoIndexController::instance() {
    static VideoIndexController controller;
    return controller;
}

void VideoIndexController::request() {
    std::lock_guard lock(mutex_);
    ++requests_;
}

void VideoIndexController::start() {
    std::lock_guard lock(mutex_);
    if (requests_ == 0 || running_ || stop_.load()) return;
    running_ = true;
    // The previous pass's thread has finished its work once running_ is clear.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(&VideoIndexController::threadMain, this);
}

void VideoIndexController::threadMain() {
    for (;;) {
        try {
            runVideoIndexPass(options_, stop_);
        } catch (...) {
            std::printf("video index: the pass ended with an error\n");
        }
        std::lock_guard lock(mutex_);
        ++passes_;
        if (requests_ > 0) --requests_;
        if (requests_ == 0 || stop_.load()) {
            running_ = false;
            idle_.notify_all();
            return;
        }
    }
}

bool VideoIndexController::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int VideoIndexController::pendingRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int VideoIndexController::passesRun() const {
    std::lock_guard lock(mutex_);
    return passes_;
}

bool VideoIndexController::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return !running_; });
}

}  // namespace velloran::catalogue::videoindex
