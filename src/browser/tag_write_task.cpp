#include "browser/tag_write_task.h"

#include "media/audio/id3_writer.h"
#include "platform/replace_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace velloran::browser {

namespace {

std::string failureReason(const std::string& path, int code, int error) {
    if (code == 2) return "There is not enough memory.";
    std::string obstacle = platform::replaceObstacle(path);
    if (!obstacle.empty()) return obstacle;
    if (error == ENOSPC || error == EDQUOT) return "The disk is full.";
    if (error != 0) return std::string(std::strerror(error)) + ".";
    return code == -1 ? "The file could not be read as an MP3 file."
                      : "Reading or writing the file failed; it was left as it was.";
}

}  // namespace

TagWriteOutcome writeTags(const std::string& path, const media::MediaInfo& record) {
    TagWriteOutcome out;
    out.path = path;
    // What can be seen beforehand is refused before anything is written.
    out.reason = platform::replaceObstacle(path);
    if (!out.reason.empty()) {
        out.code = -1;
        return out;
    }
    errno = 0;
    out.code = media::WriteId3v2Tag(&record, path);
    if (out.code != 0) {
        out.reason = failureReason(path, out.code, errno);
        return out;
    }
    out.shown = shownTagTexts(path);
    return out;
}

TagWriteTask::~TagWriteTask() {
    wait();
}

void TagWriteTask::wait() {
    if (thread_.joinable()) thread_.join();
}

bool TagWriteTask::start(std::string path, media::MediaInfo record, Done done) {
    if (running_.load()) return false;
    wait();
    running_ = true;
    auto shared = std::make_shared<media::MediaInfo>(std::move(record));
    try {
        thread_ = std::thread([this, path = std::move(path), shared, done = std::move(done)] {
            TagWriteOutcome outcome;
            try {
                outcome = writeTags(path, *shared);
            } catch (const std::exception& e) {
                outcome.path = path;
                outcome.code = 2;
                outcome.reason = e.what();
            }
            if (done) done(outcome);
            running_ = false;
        });
    } catch (const std::exception& e) {
        running_ = false;
        std::fprintf(stderr, "tag write: cannot start a thread: %s\n", e.what());
        return false;
    }
    return true;
}

}  // namespace velloran::browser
