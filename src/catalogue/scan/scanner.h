// The walk of a shared folder: one catalogue row per media file, the folder
// tree in `subfolder` and `subfolderisempty`, a picture list per folder.
//
// A Scanner writes through the one connection its caller opened (a scan job
// opens one for the whole job) and can batch the writes in transactions. It
// keeps per-folder state (the folder's media-kind marks, the extensions the
// scan type list accepts) so a file costs one insert and, for MP3 and WMA,
// one tag read; the rows are the same as without that state.
#pragma once

#include "app/scan_type_list.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/scan/catalogue_rule.h"
#include "catalogue/scan/classification.h"
#include "platform/dir.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velloran::catalogue::db {
class SqliteTransaction;
}

namespace velloran::catalogue::scan {

class ScanObserver;
class SharedFolderList;
class WatcherControl;
class WriteQueue;

struct ScanEnvironment {
    // The page's list: a folder listed there is scanned as a shared folder of
    // its own and never entered from its parent. May be null.
    const SharedFolderList* sharedFolders = nullptr;
    WatcherControl* watcher = nullptr;  // told of every registered folder; may be null
    ScanObserver* observer = nullptr;   // may be null
    // The server's work folder, never catalogued ("" = the dump folder).
    std::string serverWorkFolder;
    // The scan type list ("" function = the process-wide list).
    std::function<app::ScanTypeSnapshot()> typeList;
    // The cancel flag the walk tests between entries.
    const std::atomic<int>* cancel = nullptr;  // null = the process-wide flag
};

class Scanner {
  public:
    // `db` is the working copy; when it is not open, every scanFolder prints
    // "Open DB failed!\n" and returns -1 (that folder is skipped).
    Scanner(db::SqliteDb& db, ScanEnvironment env);
    ~Scanner();  // commits an open batch
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Writes from now on go into transactions of at most kBatchRows writes,
    // made by a writer thread in the order the walk hands them over (the walk
    // meanwhile lists folders and reads tags). The connection must not be
    // used by anyone else until endBatch().
    void beginBatch();
    // Waits for the queued writes and commits the open batch (if any).
    void endBatch();
    // True once a batch failed to commit: rows of the job are missing.
    bool writeFailed() const { return writeFailed_; }
    static constexpr int kBatchRows = 32768;
    // Folders deeper than this below the walk's start are left out.
    static constexpr size_t kMaxDepth = 128;

    // Walks `folder` and, through addSubfolder, everything below it. 0, or -1
    // when the catalogue is not open.
    int scanFolder(const std::string& folder, const std::string& sharedRoot, int progress);
    // Classifies one file of `folder` and writes its row; always 1.
    int classifyFile(const std::string& folder, const std::string& sharedRoot,
                     const platform::DirEntry& entry, int progress);
    // One entry of `folder`, found there now, under the same rule as the walk
    // applies to each entry it lists: a file gets its row, a folder is
    // recorded and walked (the picture list is left to the caller). False
    // when it is gone or left out.
    bool catalogueEntry(const std::string& folder, const std::string& sharedRoot,
                        const std::string& name);
    // Writes the folder's "JpgPlaylist.sls" afresh, as its walk would.
    void rewritePictureList(const std::string& folder, const std::string& sharedRoot);
    // Records one folder found by the walk and walks it.
    void addSubfolder(const std::string& name, const std::string& parent,
                      const std::string& sharedRoot, int progress);
    // The `sharedfolder` row and the watch, unless the working copy has a row
    // with this FullPath already.
    void registerSharedFolder(const std::string& fullPath, const std::string& displayName);

    // Runs a catalogue write on the scanner's connection now, or hands it to
    // the writer thread while a batch is open (it then runs after every
    // write handed over before it).
    void write(std::function<void()> operation);

    // Files catalogued and folders walked so far (for summaries).
    long filesCatalogued() const { return files_; }
    long foldersWalked() const { return folders_; }
    // Entries left out for a reason the user is told of (see errorinfo).
    long entriesLeftOut() const { return leftOut_; }

  private:
    struct FolderState;
    int classifyIn(FolderState& state, const platform::DirEntry& entry, int progress);
    // The walk's step for one listed entry; true when something was catalogued.
    bool visitEntry(FolderState& state, const platform::DirEntry& entry, int progress);
    bool typeAccepted(FolderState& state, std::string_view name);
    void wrote();
    // Queues the insert of one row on the writer.
    template <typename Row>
    void queueInsert(Row row, int (*insert)(db::SqliteDb&, const Row&));
    bool cancelled() const;

    db::SqliteDb& db_;
    ScanEnvironment env_;
    std::unique_ptr<db::SqliteTransaction> batch_;
    int batchWrites_ = 0;
    std::atomic<bool> writeFailed_{false};  // set on the writer thread
    std::unique_ptr<WriteQueue> queue_;
    std::vector<std::function<void()>> pending_;  // not yet handed to the writer
    static constexpr size_t kHandOver = 128;
    struct WalkedFolder {
        std::string given;  // as the walk reached it, with trailing separator
        std::string real;   // with links resolved, with trailing separator
    };
    std::string realPath(const std::string& folder) const;
    std::vector<WalkedFolder> walking_;  // the folders being walked, outermost first
    long files_ = 0;
    long folders_ = 0;
    long leftOut_ = 0;
    // Records in `errorinfo` (and prints) what was left out and why.
    void recordLeftOut(const std::string& path, LeftOut why, const std::string& root);
    // Records in `errorinfo` a catalogued file whose tags could not be read.
    void recordProblem(const std::string& path, const std::string& message,
                       const std::string& root);
};

// The display name a refreshed folder is registered with: its last path
// component ("/media/Music/" gives "Music"). A path with a single separator
// (the root) gives the path without its first character and its trailing
// separator.
std::string lastComponent(const std::string& folder);

}  // namespace velloran::catalogue::scan
