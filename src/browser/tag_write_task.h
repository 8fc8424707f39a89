// The metadata editor's write, off the UI thread: the tag writer rewrites the
// file (crash-safe: a new copy beside it, renamed over it), and the outcome
// comes back with the reason of a failure and, after a success, the texts the
// list shows for the file now.
#pragma once

#include "browser/metadata_edit.h"
#include "media/media_info.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velloran::browser {

struct TagWriteOutcome {
    std::string path;
    int code = 0;        // the tag writer's: 0 written, else not written
    std::string reason;  // why it was not written, for the user
    TagTexts shown;      // after a success: the file's texts as the list shows them
    bool ok() const { return code == 0; }
};

// Writes the change into the file's tag, on the calling thread. A file its
// owner marked read-only is refused, even for the administrator.
TagWriteOutcome writeTags(const std::string& path, const TagChange& change);

// One write at a time on a thread of its own. `done` is called on that
// thread once the write has ended (a front moves it to its UI thread).
class TagWriteTask {
  public:
    using Done = std::function<void(const TagWriteOutcome&)>;
    TagWriteTask() = default;
    // Waits for a running write: a tag write is never abandoned half-way.
    ~TagWriteTask();
    TagWriteTask(const TagWriteTask&) = delete;
    TagWriteTask& operator=(const TagWriteTask&) = delete;

    // False (and nothing starts) while another write runs.
    bool start(std::string path, TagChange change, Done done);
    bool running() const { return running_.load(); }
    // Waits until the running write (and its `done`) has ended.
    void wait();

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace velloran::browser
