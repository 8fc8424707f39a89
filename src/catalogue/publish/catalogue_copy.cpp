// The copy of one catalogue file over another.
//
// The source is read through SQLite's own handle on it while a read
// transaction holds its shared lock: a writer cannot commit half-way through
// the copy, a transaction a crashed writer left behind is rolled back first,
// and no second descriptor is opened on the file (closing one would drop the
// process's POSIX locks on it). The bytes go to a temporary file beside the
// target, which is flushed and renamed over it.
#include "catalogue/db/sqlite_db.h"
#include "catalogue/publish/publish.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace velloran::catalogue::publish {

namespace {

constexpr sqlite3_int64 kChunkBytes = 1 << 20;

// A target whose last writer crashed mid-transaction has a hot journal beside
// it; once the target is replaced, that journal would be played back into the
// new file. Let SQLite roll it back into the old file first.
void settleHotJournal(const std::string& target) {
    if (!platform::fileExists(target + "-journal")) return;
    db::SqliteDb old;
    if (old.openExisting(target) != 0) return;
    sqlite3_exec(old.handle(), "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
}

}  // namespace

int copyCatalogueFile(const std::string& from, const std::string& to) {
    if (!platform::fileExists(from)) return kCopyFailed;
    db::SqliteDb source;
    if (source.openExisting(from) != 0) return kCopyFailed;
    sqlite3* handle = source.handle();
    // BEGIN plus one read takes the shared lock and holds it to the end.
    if (sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return kCopyFailed;  // not a database we can read: never publish it
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods) {
        return kCopyFailed;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0) return kCopyFailed;

    settleHotJournal(to);
    platform::AtomicFileWriter writer(to);
    if (!writer.ok()) return kCopyFailed;
    std::vector<char> buffer(static_cast<size_t>(std::min(size, kChunkBytes)));
    for (sqlite3_int64 offset = 0; offset < size;) {
        int n = static_cast<int>(std::min(size - offset, kChunkBytes));
        if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK) return kCopyFailed;
        if (!writer.write(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return kCopyFailed;
        offset += n;
    }
    if (!writer.commit()) return kCopyFailed;
    sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
    return kPublished;
}

}  // namespace velloran::catalogue::publish
