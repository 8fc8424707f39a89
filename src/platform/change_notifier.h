// Recursive folder change notification on inotify, delivering what the
// catalogue watcher expects: for each watched folder, batches of change
// records with the actions 1 added, 2 removed, 3 modified, 4 old name and
// 5 new name, names relative to the watched folder.
//
// - Folders reached through symbolic links are watched under the link's name
//   too (a change in them is reported once for each name), unless the link
//   leads back to a folder on its own way from the watched folder.
// - Folders created (or moved in) below a watched folder are watched too;
//   hidden folders (a name starting with '.') are not, since nothing below
//   them is catalogued, until they are renamed to a visible name.
// - A new file is reported once it is complete: when it is closed after being
//   written, or when it is moved in. An entry that is never written (a link,
//   a second name of a file, a pipe) is reported when it is created.
//   Rewriting an existing file is action 3.
// - A name change inside one folder is 4 then 5; a move between folders of
//   the tree is 2 then 1; a move out is 2 and a move in is 1.
// - Whether an object is a folder comes from the notification itself.
// - A lost queue (the kernel's event queue overflowed) is a batch with no
//   records (`overflow`), once for each watched folder; the trees are
//   watched afresh first, so that reading the folders again then misses
//   nothing.
// - A folder below a watched one that cannot be watched (the system's watch
//   limit reached, no permission) is reported in `problems`; the others go on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velloran::platform {

enum ChangeAction : int {
    kChangeAdded = 1,
    kChangeRemoved = 2,
    kChangeModified = 3,
    kChangeOldName = 4,
    kChangeNewName = 5,
};

struct ChangeRecord {
    int action = 0;
    std::string name;  // relative to the watched folder, '/' between parts
    bool isDirectory = false;
};

struct WatchProblem {
    std::string folder;  // the full path that could not be watched
    std::string reason;  // e.g. "the system's limit of folder watches is reached"
};

struct ChangeBatch {
    int folderId = 0;  // the id that addFolder returned
    std::vector<ChangeRecord> records;
    bool overflow = false;
};

class ChangeNotifier {
  public:
    static std::unique_ptr<ChangeNotifier> create();
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    // Watches `folder` and every folder below it. Returns an id > 0, or 0
    // when the folder itself cannot be watched (`problem` says why).
    // Subfolders that cannot be watched are reported through takeProblems().
    int addFolder(const std::string& folder, WatchProblem* problem = nullptr);
    void removeFolder(int folderId);
    void clear();

    // Waits for the next batch. Returns false when woken by wake() (the quit
    // packet) or when `timeout` passes (negative: no time-out); `woken` tells
    // which.
    bool wait(ChangeBatch& batch, std::chrono::milliseconds timeout, bool* woken = nullptr);
    // Thread-safe: makes a pending or the next wait() return false.
    void wake();

    // Problems found since the last call (folders that could not be watched).
    std::vector<WatchProblem> takeProblems();

    // Tests provoke the system's limits: at most `maxWatches` folder watches
    // (negative: the system's own limit).
    static void setWatchLimitForTesting(int maxWatches);
    // ... and a queue that overflows when more than `maxEvents` events are
    // pending at one read (negative: the system's own queue).
    static void setQueueLimitForTesting(int maxEvents);

  private:
    struct Impl;
    explicit ChangeNotifier(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace velloran::platform
