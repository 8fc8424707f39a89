// The file list of the Media Files page: which columns it shows, and the fill
// that lists the selected container's files on a worker thread, parsing each
// file again for its metadata.
//
// One fill at a time: each fill holds the "ThreadMutex" (and a lock of its
// own, for processes that did not create that mutex) for its whole run. A new
// selection sets FillCancel to 0; the running fill tests it before every row
// and every cell, so it stops within one cell, and the new fill lists only
// the new selection.
//
// Rows reach the list whole and in batches (kRowBatchRows rows, or what was
// parsed within kRowBatchInterval), so that a front posts one event per
// batch rather than one per cell; the first row goes out at once. A batch
// still held when its fill is cancelled is dropped, so a cancelled fill never
// leaves a partly written row.
#pragma once

#include "app/media_files_texts.h"
#include "browser/columns.h"
#include "browser/row_sink.h"
#include "browser/tree_control.h"
#include "media/media_file_info.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velloran::catalogue::db {
class SqliteDb;
}

namespace velloran::browser {

class MediaTreeModel;

constexpr const char* kThreadMutexName = "ThreadMutex";
constexpr size_t kRowBatchRows = 256;
constexpr std::chrono::milliseconds kRowBatchInterval{40};

// The comment of a playlist entry that lies outside every shared folder.
constexpr const char* kEntryNotServed = "not served: outside the shared folders";

// What a fill needs to know about the selected item, taken on the UI thread
// when the selection changes (the fill never touches the tree).
struct FillRequest {
    int kind = 0;
    int depth = 0;  // 1: a child of a root
    std::string itemText;
    std::string parentText;
    std::string folderPath;    // FolderPathOf(item, kind)
    std::string playlistPath;  // PlaylistPathOf(item)
    uint64_t generation = 0;   // set by the fill controller
};

FillRequest makeFillRequest(const MediaTreeModel& model, TreeItem item);

struct ListFillOptions {
    // The column titles, container names and subtitle extensions; null: the
    // application's.
    std::shared_ptr<const app::MediaFilesTexts> texts;
    // The published catalogue; "" means "./ares.dll".
    std::string catalogue;
};

class ListFill {
  public:
    ListFill(RowSink& list, ListFillOptions options = {});
    // Stops the running fill and waits for every fill thread to end.
    ~ListFill();
    ListFill(const ListFill&) = delete;
    ListFill& operator=(const ListFill&) = delete;

    // The tree's selection-changed notification (UI thread): switches the
    // columns when the kind changes; a root clears the list; any other item
    // starts a fill thread. Returns without waiting for it.
    void OnSelectionChanged(const MediaTreeModel& model, TreeItem item);

    // Runs one fill on the calling thread (the headless browse command).
    // 0, or -1 when the catalogue cannot be opened.
    int fillNow(const MediaTreeModel& model, TreeItem item);

    // Shows the columns of `kind` (nothing happens when they already show).
    void showColumns(int kind);
    int columnKind() const { return columnKind_; }

    // Waits until every fill thread has ended.
    void waitForFills();

    // 1 while a fill may go on; 0 tells the running fill to stop.
    std::atomic<int> FillCancel{0};

    // The thread's work: open the catalogue, clear the list, own the
    // "ThreadMutex", fill by depth and container. -1 when the catalogue
    // cannot be opened (the list is then left as it was), else 0.
    int ListFillThread(const FillRequest& request);

    // The row fillers: parse the file, then make the row's cells left to
    // right, testing FillCancel before each, and queue the row for the list.
    // Nothing is written once the application is ending.
    void AddAudioRow(const std::string& path, int row, const std::string* streamSource);
    void AddVideoRow(const std::string& path, int row);
    void AddImageRow(const std::string& path, int row);
    // A playlist entry the server would not serve (outside every shared
    // folder): its row is built from the path alone and says so in its
    // comment; the file is never opened.
    void AddUnservedAudioRow(const std::string& path, int row);

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    uint64_t cancelRunningFill();  // returns the new generation
    void reapFinishedWorkers();
    bool fillGoesOn() const { return FillCancel.load() == 1; }
    void fillByQuery(catalogue::db::SqliteDb& db, const FillRequest& request);
    void runQuery(catalogue::db::SqliteDb& db, const char* query, const std::string* value,
                  int kind, bool clearFirst);
    void addRow(int kind, const std::string& path, int row, const std::string* streamSource,
                bool unserved = false);
    std::vector<std::string> servedRoots(catalogue::db::SqliteDb& db) const;
    void queueRow(ListRow row);
    // Hands the queued rows to the list, unless the fill has been cancelled.
    void flushRows();
    std::string cellText(int kind, ColumnKey key, const std::string& path) const;

    RowSink& list_;
    std::shared_ptr<const app::MediaFilesTexts> texts_;
    ColumnTitles titles_;
    std::string catalogue_;
    int columnKind_ = 0;

    // Orders the cancel of the UI thread against the fill's tests: once the UI
    // thread has cancelled, no cell of the cancelled fill is written.
    std::mutex cellMutex_;
    uint64_t generation_ = 0;  // guarded by cellMutex_
    std::mutex fillMutex_;     // one fill at a time within this process
    // Used by the fill that holds fillMutex_:
    media::MediaFileInfo info_;
    std::vector<ListRow> batch_;
    std::chrono::steady_clock::time_point lastFlush_;
    int listed_ = 0;
    std::vector<Worker> workers_;
};

}  // namespace velloran::browser
