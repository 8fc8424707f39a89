/*
 * Fills the file list. A selection change cancels the running fill by raising the generation under
 * cellMutex_ and zeroing FillCancel, switches the columns, and hands a FillRequest copy of the
 * item's data to a worker thread; fillNow does the same on the caller's thread. ListFillThread
 * opens its own catalogue connection, takes the named mutex and then fillMutex_, and goes on only
 * when its generation is still current. fillByQuery then picks a query or a playlist by depth and
 * parent container, and runQuery passes each path to addRow. Workers are kept with a done flag and
 * joined once finished, at the next selection, or in the destructor.
 */
#include "browser/list_fill.h"

#include "browser/browse_kind.h"
#include "browser/browser_queries.h"
#include "browser/media_tree.h"
#include "browser/playlist.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "app/folders.h"
#include "platform/named_mutex.h"

#include <cstdio>
#include <exception>

namespace velloran::browser {

using app::Container;
using catalogue::db::SqliteDb;
using catalogue::db::SqliteRecordset;

// Everything the fill needs is read here, on the calling thread, into plain strings. For an item
// directly under a root, parentText is the root's text.
FillRequest makeFillRequest(const MediaTreeModel& model, TreeItem item) {
    FillRequest r;
    r.kind = model.RootKindOf(item);
    r.depth = model.depthOf(item);
    r.itemText = model.tree().text(item);
    r.parentText = model.tree().text(model.tree().parent(item));
    r.folderPath = model.FolderPathOf(item, r.kind);
    r.playlistPath = model.PlaylistPathOf(item);
    return r;
}

// A null text set and an empty catalogue name fall back to the application's values. titles_ is
// built from *texts_, so it relies on texts_ being initialised first.
ListFill::ListFill(RowSink& list, ListFillOptions options)
    : list_(list),
      texts_(options.texts ? std::move(options.texts) : app::mediaFilesTexts()),
      titles_(*texts_),
      catalogue_(options.catalogue.empty() ? std::string(catalogue::db::kPublishedCatalogue)
                                           : std::move(options.catalogue)) {}

// Cancelling first lets running fills stop at their next test, so the joins below end soon rather
// than after whole listings.
ListFill::~ListFill() {
    cancelRunningFill();
    waitForFills();
}

// The new generation is what a waiting fill compares against; for example 4 becomes 5 for the fill
// about to start. FillCancel 0 stops the fill already running.
uint64_t ListFill::cancelRunningFill() {
    std::lock_guard lock(cellMutex_);
    FillCancel = 0;
    return ++generation_;
}

// Only threads whose done flag is set are joined, so this never blocks on a fill still running.
void ListFill::reapFinishedWorkers() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void ListFill::waitForFills() {
    for (Worker& w : workers_) w.thread.join();
    workers_.clear();
}

void ListFill::showColumns(int kind) {
    // The same kind keeps its columns as they are; they are rebuilt only when the kind changes.
    if (kind == columnKind_) return;
    list_.deleteAllColumns();
    int index = 0;
    for (ColumnKey key : displayColumns(kind)) {
        list_.insertColumn(index++, titles_.title(key), kColumnWidth);
    }
    columnKind_ = kind;
}

void ListFill::OnSelectionChanged(const MediaTreeModel& model, TreeItem item) {
    const int kind = model.RootKindOf(item);
    // An item outside the known roots leaves both the list and the running fill untouched.
    if (kind == kKindNone) return;
    reapFinishedWorkers();
    const uint64_t generation = cancelRunningFill();
    showColumns(kind);
    // A root has no files of its own. The list is emptied under cellMutex_ so the clear cannot
    // fall between a fill's writes.
    if (model.tree().parent(item) == kNoItem) {
        std::lock_guard lock(cellMutex_);
        list_.deleteAllRows();
        return;
    }
    FillRequest request = makeFillRequest(model, item);
    request.generation = generation;
    // The flag is shared with the thread, so reapFinishedWorkers can tell the thread is finished
    // without joining it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        // The request is captured by value because the thread outlives this call.
        std::thread thread([this, request, done] {
            try {
                // Exceptions are reported and absorbed, so the done flag is always set and the
                // thread can be reaped.
                ListFillThread(request);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "list fill: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "list fill: unexpected failure\n");
            }
            done->store(true);
        });
        workers_.push_back({std::move(thread), std::move(done)});
    } catch (const std::exception& e) {
        // No thread to be had: the list shows nothing rather than the rows
        // of the previous selection.
        std::fprintf(stderr, "list fill: cannot start a thread: %s\n", e.what());
        std::lock_guard lock(cellMutex_);
        list_.deleteAllRows();
    }
}

// Takes the same steps as OnSelectionChanged but runs the fill before returning, and returns its
// result.
int ListFill::fillNow(const MediaTreeModel& model, TreeItem item) {
    const int kind = model.RootKindOf(item);
    if (kind == kKindNone) return 0;
    const uint64_t generation = cancelRunningFill();
    showColumns(kind);
    if (model.tree().parent(item) == kNoItem) {
        std::lock_guard lock(cellMutex_);
        list_.deleteAllRows();
        return 0;
    }
    FillRequest request = makeFillRequest(model, item);
    request.generation = generation;
    return ListFillThread(request);
}

// The order of steps matters: connect, clear early, lock, recheck the generation, then fill.
int ListFill::ListFillThread(const FillRequest& request) {
    SqliteDb db;
    // Each fill opens its own connection before taking any lock, so a missing catalogue returns -1
    // without touching the list.
    if (db.openExisting(catalogue_) != 0) return -1;
    {
        std::lock_guard lock(cellMutex_);
        // Emptying the list now shows the new selection as empty while this fill waits for the
        // locks, but only when no newer selection has come.
        if (generation_ == request.generation) list_.deleteAllRows();
    }
    // The named mutex is taken before fillMutex_, the same order in every fill, and it makes fills
    // of different processes take turns.
    platform::ScopedNamedMutex threadMutex(kThreadMutexName);
    std::lock_guard fill(fillMutex_);
    {
        std::lock_guard lock(cellMutex_);
        // A selection made while this fill waited has its own fill coming.
        if (generation_ != request.generation) return 0;
        // FillCancel is set to 1 only after the generation check under cellMutex_. A later cancel
        // then sets it back to 0 and is never overwritten by this fill.
        FillCancel = 1;
        // The fill cancelled before this one may have written its last batch
        // after the list was cleared above.
        list_.deleteAllRows();
        batch_.clear();
        listed_ = 0;
        // Placing the last flush one interval in the past lets the first row go out at once.
        lastFlush_ = std::chrono::steady_clock::now() - kRowBatchInterval;
        list_.fillStarted();
    }
    // The list hears of the end of the fill even when it ends by an error.
    struct Finish {
        ListFill& fill;
        ~Finish() {
            fill.flushRows();
            std::lock_guard lock(fill.cellMutex_);
            fill.list_.fillFinished(fill.listed_, fill.fillGoesOn());
        }
    } finish{*this};
    fillByQuery(db, request);
    return 0;
}

// Below a container (depth 2 and more), the parent's name picks the source. At depth 1 only the
// all-items containers list files; other depths list nothing.
void ListFill::fillByQuery(SqliteDb& db, const FillRequest& r) {
    const auto name = [this](Container c) -> const std::string& { return texts_->container(c); };
    if (r.depth >= 2) {
        switch (r.kind) {
            case kKindMusic:
                if (r.parentText == name(Container::MusicPlaylists)) {
                    // The served roots are read once per playlist, before its entries.
                    const std::vector<std::string> roots = servedRoots(db);
                    ReadPlaylistFile(
                        r.playlistPath, [&](const PlaylistTarget& target, int ordinal) {
                            const std::string* stream =
                                target.streamSource ? &*target.streamSource : nullptr;
                            // A playlist may name any file of the system; what the
                            // server would not serve is listed as such, never read.
                            const bool url = target.path.find("://") != std::string::npos;
                            // Any entry containing "://" is taken as a stream and is not checked
                            // against the roots.
                            if (!url && !PlaylistEntryServed(target.path, roots)) {
                                AddUnservedAudioRow(target.path, ordinal);
                            } else {
                                AddAudioRow(target.path, ordinal, stream);
                            }
                        });
                } else if (r.parentText == name(Container::MusicGenres)) {
                    runQuery(db, queries::kTracksOfGenre, &r.itemText, kKindMusic, true);
                } else if (r.parentText == name(Container::MusicArtists)) {
                    runQuery(db, queries::kTracksOfArtist, &r.itemText, kKindMusic, true);
                } else if (r.parentText == name(Container::MusicAlbums)) {
                    runQuery(db, queries::kTracksOfAlbum, &r.itemText, kKindMusic, true);
                } else {
                    // Any other parent means a folder item, listed by the path recorded for it.
                    runQuery(db, queries::kTracksInFolder, &r.folderPath, kKindMusic, true);
                }
                break;
            case kKindMovie:
                runQuery(db, queries::kVideosInFolder, &r.folderPath, kKindMovie, true);
                break;
            case kKindPhoto:
                runQuery(db, queries::kPhotosInFolder, &r.folderPath, kKindPhoto, true);
                break;
            default:
                break;
        }
        return;
    }
    // Folder and group containers at depth 1 list nothing; their contents show once one of their
    // children is selected.
    if (r.depth != 1) return;
    if (r.itemText == name(Container::MovieAllVideos) ||
        r.itemText == name(Container::MusicAllTracks) ||
        r.itemText == name(Container::PhotoAllPhotos)) {
        // The online kind has no all-items query, so it lists nothing.
        const char* query = r.kind == kKindMovie   ? queries::kAllVideos
                            : r.kind == kKindMusic ? queries::kAllTracks
                            : r.kind == kKindPhoto ? queries::kAllPhotos
                                                   : nullptr;
        // No second clear is needed here: ListFillThread has just emptied the list under the
        // generation check.
        if (query) runQuery(db, query, nullptr, r.kind, false);
    }
}

// Column 1 of each shared-folder row is taken as a root path. The playlist dump folder is added
// after them.
std::vector<std::string> ListFill::servedRoots(SqliteDb& db) const {
    std::vector<std::string> roots;
    SqliteRecordset rs;
    rs.init(db, queries::kSharedFolders);
    while (rs.next()) roots.push_back(rs.getText(1));
    // The reserved playlist folder is catalogued like a shared folder.
    roots.push_back(app::PlaylistDumpFolder());
    return roots;
}

// With clearFirst, the list is emptied again just before the rows come. Row numbers start at 0 and
// follow the query's order.
void ListFill::runQuery(SqliteDb& db, const char* query, const std::string* value, int kind,
                        bool clearFirst) {
    if (clearFirst) {
        std::lock_guard lock(cellMutex_);
        // A cancelled fill leaves the list alone, since a newer fill now owns it.
        if (!fillGoesOn()) return;
        list_.deleteAllRows();
        batch_.clear();
        listed_ = 0;
    }
    SqliteRecordset rs;
    if (value) {
        rs.init(db, query, {*value});
    } else {
        rs.init(db, query);
    }
    int row = 0;
    while (rs.next()) {
        // Tested before each row, so a cancel stops the loop between rows; addRow tests again
        // before each cell.
        if (!fillGoesOn()) break;
        // Paths are read whole: a cut path would name another file.
        addRow(kind, rs.getText(0), row++, nullptr);
    }
}

}  // namespace velloran::browser
