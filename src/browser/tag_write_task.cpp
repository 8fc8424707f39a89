/*
 * Runs a tag write, either on the calling thread through writeTags or on the single worker thread
 * that TagWriteTask owns. writeTags first checks for a replace obstacle, then calls the ID3v2
 * writer, and after a success reads back the texts the list shows. start refuses while running_ is
 * set, joins the previous finished thread, and starts a new one. The new thread clears running_
 * only after done has returned.
 */
#include "browser/tag_write_task.h"

#include "media/audio/id3_writer.h"
#include "platform/replace_check.h"

#include <cstdio>
#include <exception>

namespace velloran::browser {

TagWriteOutcome writeTags(const std::string& path, const TagChange& change) {
    TagWriteOutcome out;
    out.path = path;
    // What can be seen beforehand is refused before anything is written.
    out.reason = platform::replaceObstacle(path);
    if (!out.reason.empty()) {
        out.code = -1;
        return out;
    }
    media::TagWriteRequest request;
    request.fields = change.fields;
    media::TagWriteReport report;
    out.code = media::WriteId3v2Tag(&change.record, path, request, &report);
    if (out.code != 0) {
        out.reason = report.reason;
        // On failure, the reason comes from the writer's report, then from a second obstacle
        // check, then from a fixed message, so a failure never has an empty reason.
        if (out.reason.empty()) out.reason = platform::replaceObstacle(path);
        if (out.reason.empty())
            out.reason = "The file could not be written; it was left as it was.";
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

bool TagWriteTask::start(std::string path, TagChange change, Done done) {
    if (running_.load()) return false;
    // A thread that has finished but was never joined must be joined here, because assigning to a
    // joinable std::thread calls std::terminate.
    wait();
    running_ = true;
    auto shared = std::make_shared<TagChange>(std::move(change));
    try {
        thread_ = std::thread([this, path = std::move(path), shared, done = std::move(done)] {
            TagWriteOutcome outcome;
            try {
                outcome = writeTags(path, *shared);
            } catch (const std::exception& e) {
                outcome.path = path;
                // An exception thrown by the write becomes code 2 with its message, so done is
                // still called.
                outcome.code = 2;
                outcome.reason = e.what();
            }
            if (done) done(outcome);
            // Cleared only after done, so running() stays true while done runs.
            running_ = false;
        });
    } catch (const std::exception& e) {
        // If the thread cannot be created, running_ is reset so that a later start can try again.
        running_ = false;
        std::fprintf(stderr, "tag write: cannot start a thread: %s\n", e.what());
        return false;
    }
    return true;
}

}  // namespace velloran::browser
