/*
 * Walks a shared folder's tree and writes a catalogue row for each accepted media file, the folder
 * tree, an error row for each reported left-out entry, and a picture list for each folder.
 * scanFolder pushes the folder onto the `walking_` stack and lists its entries; visitEntry then
 * either classifies a file through classifyIn or descends through addSubfolder, which calls
 * scanFolder again. Every catalogue change goes through write(): between beginBatch() and
 * endBatch() the changes wait in `pending_`, pass to a WriteQueue, and land in transactions that
 * wrote() commits every kBatchRows writes. Without a batch they run at once on the calling thread.
 */
#include "catalogue/scan/scanner.h"

#include "app/folders.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/statements.h"
#include "catalogue/scan/catalogue_rule.h"
#include "catalogue/scan/chosen_folder.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/jpg_playlist.h"
#include "catalogue/scan/scan_observer.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/scan/watcher_control.h"
#include "catalogue/scan/write_queue.h"
#include "media/extract.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace velloran::catalogue::scan {

// What the walk knows about the folder it is in. The marks mirror the
// folder's `subfolderisempty` row as this connection wrote it: once a kind is
// marked, marking it again changes nothing and is skipped.
struct Scanner::FolderState {
    std::string folder;                      // with trailing separator
    std::string root;                        // with trailing separator
    // Indexed as classifyIn's markIndex: 0 video, 1 audio, 2 image. A FolderState is made fresh
    // for each scanFolder, catalogueEntry and classifyFile call, so every call starts with no
    // marks.
    bool marked[3] = {false, false, false};  // video, audio, image
    app::ScanTypeSnapshot types;
    std::unordered_map<std::string, bool> accepted;  // extension -> type list test
    // Null outside a walk (catalogueEntry, classifyFile), so those add no names to any picture
    // list.
    JpgPlaylistWriter* playlist = nullptr;
};

// Empty fields get process-wide defaults here, so cancelled() and typeAccepted() can use
// env_.cancel and env_.typeList without null tests.
Scanner::Scanner(db::SqliteDb& db, ScanEnvironment env) : db_(db), env_(std::move(env)) {
    if (env_.serverWorkFolder.empty()) env_.serverWorkFolder = app::DumpFolder();
    if (!env_.typeList) env_.typeList = [] { return app::ScanTypeList(); };
    if (!env_.cancel) env_.cancel = &CancelFlag;
}

// Hands over the pending writes and commits an open batch. With no batch open, queue_ and batch_
// are null and this does nothing.
Scanner::~Scanner() {
    endBatch();
}

// Does nothing while a batch is open or the catalogue is closed. In the closed case write() keeps
// running operations at once.
void Scanner::beginBatch() {
    if (batch_ || !db_.isOpen()) return;
    batch_ = std::make_unique<db::SqliteTransaction>(db_);
    batchWrites_ = 0;
    // From here on the rows are written by the writer thread, in walk order.
    queue_ = std::make_unique<WriteQueue>();
}

// The pending writes are handed over before the queue is destroyed, and the queue goes before the
// commit, so every change of the batch lies inside the transaction being committed. A second call
// finds both pointers null and does nothing.
void Scanner::endBatch() {
    if (queue_) queue_->pushAll(pending_);
    queue_.reset();  // runs what is queued
    if (!batch_) return;
    if (batch_->commit() != 0) writeFailed_ = true;
    batch_.reset();
}

// With a queue, the operation waits in pending_ until kHandOver (128) have gathered. The remainder
// is handed over by endBatch(). Without a queue it runs now, on the calling thread.
void Scanner::write(std::function<void()> operation) {
    if (queue_) {
        // Handed over in small groups: one lock round and one wake-up of the
        // writer per group rather than per row.
        pending_.push_back(std::move(operation));
        if (pending_.size() >= kHandOver) queue_->pushAll(pending_);
    } else {
        operation();
    }
}

// Called from inside each write operation, so it runs on the writer thread while a batch is open.
// Every kBatchRows (32768) counted writes, the transaction is committed and a new one begun. The
// count restarts even when the commit fails.
void Scanner::wrote() {
    if (batch_ && ++batchWrites_ >= kBatchRows) {
        if (batch_->commitAndBegin() != 0) writeFailed_ = true;
        batchWrites_ = 0;
    }
}

bool Scanner::cancelled() const {
    return env_.cancel->load() != 0;
}

// Fast path: `folder` is a direct child of the innermost walked folder when it is longer than that
// folder's given path, starts with it, and holds no separator after it except the trailing one.
// Example: parent given "/m/A/", real "/d/A/"; "/m/A/B/" that is no link gives "/d/A/B/". Any
// other case uses canonical; on error the path is returned as given.
std::string Scanner::realPath(const std::string& folder) const {
    // A plain folder found by the walk lies where its parent lies: only the
    // first folder and symbolic links need resolving.
    if (!walking_.empty()) {
        const WalkedFolder& parent = walking_.back();
        if (folder.size() > parent.given.size() + 1 &&
            folder.compare(0, parent.given.size(), parent.given) == 0 &&
            folder.find(platform::kPathSeparator, parent.given.size()) == folder.size() - 1) {
            std::error_code ec;
            // The trailing separator is dropped so the link itself is examined rather than what it
            // points to. An error falls through to canonical.
            bool link = std::filesystem::is_symlink(folder.substr(0, folder.size() - 1), ec);
            if (!ec && !link) return parent.real + folder.substr(parent.given.size());
        }
    }
    std::error_code ec;
    std::string real = std::filesystem::canonical(folder, ec).string();
    return ec ? folder : platform::withTrailingSeparator(real);
}

int Scanner::scanFolder(const std::string& folderIn, const std::string& rootIn, int progress) {
    FolderState state;
    state.folder = platform::withTrailingSeparator(folderIn);
    state.root = platform::withTrailingSeparator(rootIn);
    // A symbolic link back to a folder that is being walked would make the
    // walk endless (and delete the picture list that folder is writing).
    std::string real = realPath(state.folder);
    // The depth and loop checks come before the push, so neither early return leaves a stack
    // entry. Only a too-deep folder gets an errorinfo row; a loop back is skipped silently.
    if (walking_.size() >= kMaxDepth) {
        recordLeftOut(state.folder, LeftOut::TooDeep, state.root);
        return 0;
    }
    if (std::any_of(walking_.begin(), walking_.end(),
                    [&](const WalkedFolder& w) { return w.real == real; })) {
        return 0;
    }
    walking_.push_back({state.folder, real});
    // Pops the stack on every return after the push, including the -1 for a closed catalogue.
    struct Leave {
        std::vector<WalkedFolder>& stack;
        ~Leave() { stack.pop_back(); }
    } leave{walking_};
    deleteJpgPlaylist(state.folder);
    if (!db_.isOpen()) {
        std::printf("Open DB failed!\n");
        return -1;
    }
    // Only folders that pass the depth, loop and open checks are counted.
    ++folders_;
    if (env_.observer) env_.observer->folderEntered(state.folder);
    // Lives until every subfolder below has been walked, because addSubfolder recurses from inside
    // this listing. Each nested folder has a writer of its own.
    JpgPlaylistWriter playlist(state.folder);
    state.playlist = &playlist;
    bool first = true;
    bool listed = platform::forEachEntry(state.folder, [&](const platform::DirEntry& entry) {
        // Cancellation is tested from the second entry on, so a folder entered after cancelling
        // still visits one entry. Returning false ends the listing.
        if (!first && cancelled()) return false;
        first = false;
        visitEntry(state, entry, progress);
        return true;
    });
    if (!listed) recordLeftOut(state.folder, LeftOut::NotOpened, state.root);
    return 0;
}

// The parent is the path up to and including its last separator: "/m/a.mp3" gives "/m/". Unlike
// recordLeftOut, this neither prints nor counts.
void Scanner::recordProblem(const std::string& path, const std::string& message,
                            const std::string& root) {
    if (!db_.isOpen()) return;
    size_t slash = path.rfind(platform::kPathSeparator);
    std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    write([this, name = platform::toValidUtf8(path), message,
           parent = platform::toValidUtf8(parent), root] {
        db::insertErrorInfo(db_, name, message, parent, root);
        wrote();
    });
}

// Prints and counts at once on the walking thread; the errorinfo row follows later through
// write().
void Scanner::recordLeftOut(const std::string& pathIn, LeftOut why, const std::string& root) {
    if (!db_.isOpen()) return;
    // A folder is named without its trailing separator, like a file.
    std::string path = pathIn;
    // "/m/A/" becomes "/m/A" with parent "/m/". A lone "/" is kept as it is.
    if (path.size() > 1 && path.back() == platform::kPathSeparator) path.pop_back();
    size_t slash = path.rfind(platform::kPathSeparator);
    std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = platform::toValidUtf8(path);
    std::printf("not catalogued (%s): %s\n", leftOutReason(why), name.c_str());
    ++leftOut_;
    write([this, name, why, parent = platform::toValidUtf8(parent), root] {
        db::insertErrorInfo(db_, name, leftOutReason(why), parent, root);
        wrote();
    });
}

bool Scanner::visitEntry(FolderState& state, const platform::DirEntry& entry, int progress) {
    LeftOut why = entryLeftOut({state.folder, state.root}, entry);
    // Silent for reasons not meant to be reported, and for files of a type the list does not
    // accept.
    if (why != LeftOut::No) {
        // Said where it may have been media: a folder, or a file of a
        // catalogued type.
        if (leftOutIsReported(why) && (entry.isDirectory || typeAccepted(state, entry.name)))
            recordLeftOut(state.folder + entry.name, why, state.root);
        return false;
    }
    if (!entry.isDirectory) {
        // The name goes on the picture list before classifyIn decides whether the file gets a row.
        if (state.playlist && isPicturePlaylistExtension(fileExtension(entry.name)))
            state.playlist->append(entry.name);
        long before = files_;
        classifyIn(state, entry, progress);
        // classifyIn always returns 1, so the file count tells whether a row was written.
        return files_ != before;
    }
    // Built with a trailing separator to match the format of the page's list. A listed folder is
    // walked as a shared folder of its own.
    std::string path = state.folder + entry.name + platform::kPathSeparator;
    if (env_.sharedFolders && env_.sharedFolders->contains(path)) return false;
    // Subfolders always get progress 1, whatever this folder's walk was given.
    addSubfolder(entry.name, state.folder, state.root, 1);
    return true;
}

// Returns false when the entry is no longer found. Progress 0 means no scanning path is shown.
bool Scanner::catalogueEntry(const std::string& folder, const std::string& sharedRoot,
                             const std::string& name) {
    platform::DirEntry entry;
    if (!platform::entryAt(folder, name, entry)) return false;
    FolderState state;
    state.folder = platform::withTrailingSeparator(folder);
    state.root = platform::withTrailingSeparator(sharedRoot);
    return visitEntry(state, entry, 0);
}

// Applies the walk's left-out rule and picture extension test but not the type list. It writes no
// catalogue rows and does not descend.
void Scanner::rewritePictureList(const std::string& folderIn, const std::string& sharedRoot) {
    std::string folder = platform::withTrailingSeparator(folderIn);
    std::string root = platform::withTrailingSeparator(sharedRoot);
    deleteJpgPlaylist(folder);
    JpgPlaylistWriter playlist(folder);
    platform::forEachEntry(folder, [&](const platform::DirEntry& entry) {
        if (!entry.isDirectory && entryLeftOut({folder, root}, entry) == LeftOut::No &&
            isPicturePlaylistExtension(fileExtension(entry.name)))
            playlist.append(entry.name);
        return true;
    });
}

int Scanner::classifyFile(const std::string& folder, const std::string& sharedRoot,
                          const platform::DirEntry& entry, int progress) {
    FolderState state;
    state.folder = platform::withTrailingSeparator(folder);
    state.root = platform::withTrailingSeparator(sharedRoot);
    return classifyIn(state, entry, progress);
}

// The answer cache lives in the FolderState, so it lasts one folder. Example: the second ".mp3"
// file of a folder is answered from the map while the snapshot compares equal. A null snapshot
// accepts nothing.
bool Scanner::typeAccepted(FolderState& state, std::string_view name) {
    // A fresh snapshot for every file (the File Types page may replace the
    // list meanwhile); the answers are kept per extension while the snapshot
    // stays the same.
    app::ScanTypeSnapshot types = env_.typeList();
    if (types != state.types) {
        state.types = types;
        state.accepted.clear();
    }
    std::string key(fileExtension(name));
    auto it = state.accepted.find(key);
    if (it != state.accepted.end()) return it->second;
    bool ok = types && fileTypeLeftOut(*types, name) == LeftOut::No;
    state.accepted.emplace(std::move(key), ok);
    return ok;
}

namespace {

// A row with what every row of a file holds: its title, folder, path and root.
template <typename Row>
Row pathRow(const std::string& folder, const std::string& root, const std::string& path,
            std::string title) {
    // `filename` holds the full path, and `parentDir` the folder with its trailing separator.
    Row row;
    row.title = std::move(title);
    row.parentDir = folder;
    row.filename = path;
    row.sharedRoot = root;
    return row;
}

}  // namespace

template <typename Row>
void Scanner::queueInsert(Row row, int (*insert)(db::SqliteDb&, const Row&)) {
    // The row is moved into the closure; while a batch is open, the insert runs on the writer
    // thread.
    write([this, row = std::move(row), insert] {
        insert(db_, row);
        wrote();
    });
}

// The tag read happens here, on the walking thread. Only the queued insert runs on the writer. An
// unaccepted or unclassified file returns 1 without being counted or reported.
int Scanner::classifyIn(FolderState& state, const platform::DirEntry& entry, int progress) {
    if (!typeAccepted(state, entry.name)) return 1;
    std::string_view extension = fileExtension(entry.name);
    std::string path = state.folder + entry.name;
    if (progress == 1 && env_.observer) env_.observer->showScanningPath(path);

    FileKind kind = classifyExtension(extension);
    int markIndex = -1;
    switch (kind) {
        case FileKind::AudioTagged: {
            media::AudioRow tags;
            media::ReadAudioTags(path, extension, &tags);
            auto row = pathRow<db::AudioRow>(state.folder, state.root, path, tags.title);
            // Genre, artist and album are stored lowercased; the title is stored as read.
            row.genre = platform::toLower(tags.genre);
            row.artist = platform::toLower(tags.artist);
            row.album = platform::toLower(tags.album);
            queueInsert(std::move(row), db::insertAudioRow);
            markIndex = 1;
            // The row is written all the same; the error list says why its
            // tags are missing.
            if (!tags.ok) recordProblem(path, tags.message, state.root);
            break;
        }
        case FileKind::AudioByName:
            queueInsert(
                pathRow<db::AudioRow>(state.folder, state.root, path, fileTitle(entry.name)),
                db::insertAudioRow);
            // A playlist gets an audio row but does not mark its folder as holding audio.
            if (!isPlaylistExtension(extension)) markIndex = 1;
            break;
        case FileKind::Video:
            queueInsert(
                pathRow<db::VideoRow>(state.folder, state.root, path, fileTitle(entry.name)),
                db::insertVideoRow);
            markIndex = 0;
            break;
        case FileKind::Picture:
            queueInsert(
                pathRow<db::ImageRow>(state.folder, state.root, path, fileTitle(entry.name)),
                db::insertImageRow);
            markIndex = 2;
            break;
        case FileKind::None:
            return 1;
    }
    ++files_;
    if (env_.observer) env_.observer->fileCatalogued(kind, path);
    // Only the first file of each kind in this FolderState queues a mark. Example: three MP3s and
    // one JPG give two markFolderContent writes.
    if (markIndex >= 0 && !state.marked[markIndex]) {
        write([this, root = state.root, folder = state.folder, markIndex] {
            db::markFolderContent(db_, root, folder, markIndex == 0, markIndex == 1,
                                  markIndex == 2);
            wrote();
        });
        state.marked[markIndex] = true;
    }
    return 1;
}

void Scanner::addSubfolder(const std::string& name, const std::string& parentIn,
                           const std::string& sharedRoot, int progress) {
    std::string parent = platform::withTrailingSeparator(parentIn);
    std::string path = parent + name;
    // `path` has no trailing separator here.
    if (path == env_.serverWorkFolder) return;
    std::string root = platform::withTrailingSeparator(sharedRoot);
    if (db_.isOpen()) {
        // The subfolder row and its mark row with all kinds cleared go in one write. The mark uses
        // the path with its separator, the same form classifyIn later marks.
        write([this, parent, name, root, path] {
            db::insertSubfolder(db_, parent, name, root);
            db::markFolderContent(db_, root, path + platform::kPathSeparator, 0, 0, 0);
            wrote();
        });
    }
    // Appended even when the catalogue is closed. scanFolder then returns -1, which is ignored
    // here.
    ChosenFolderRecord::instance().append({name, path});
    // scanFolder starts by deleting the folder's "JpgPlaylist.sls".
    scanFolder(path, root, progress);
}

void Scanner::registerSharedFolder(const std::string& fullPath, const std::string& displayName) {
    std::string name = displayName;
    if (!name.empty() && name.back() == platform::kPathSeparator) name.pop_back();
    if (!db_.isOpen()) {
        std::printf("Open DB failed!\n");
        return;
    }
    // The existence test runs inside the write, so it sees the rows written before it in queue
    // order. A duplicate gets no insert, no write count and no watch.
    write([this, name, fullPath] {
        if (db::sharedFolderExists(db_, fullPath)) return;
        db::insertSharedFolder(db_, name, fullPath);
        wrote();
        if (env_.watcher) env_.watcher->addFolder(fullPath);
    });
}

std::string lastComponent(const std::string& folder) {
    std::string path = platform::withTrailingSeparator(folder);
    size_t end = path.size() - 1;  // the trailing separator
    // "/media/Music/": end 12, the previous separator is at 6, giving substr(7, 5) = "Music". "/"
    // gives "".
    size_t start = end == 0 ? std::string::npos : path.rfind(platform::kPathSeparator, end - 1);
    if (start == std::string::npos) {
        // No separator before the trailing one: the root rule.
        return path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    }
    return path.substr(start + 1, end - start - 1);
}

}  // namespace velloran::catalogue::scan
