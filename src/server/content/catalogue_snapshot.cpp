/*
 * Copies the published catalogue file into a private in-memory SQLite database while holding the
 * publish mutex. It then indexes the audio, video and image rows by the content key of their file
 * name, and the shared folders and subfolders by the key of their path. After load returns, every
 * query runs on the copy without any lock. Statement wraps one prepared query with bound text
 * values for indexRows, texts and number.
 */
#include "server/content/catalogue_snapshot.h"

#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "server/content/object_id.h"

namespace velloran::server {

namespace {

constexpr char kPublishMutex[] = "DBSYNICMUTEX";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // If prepare fails, stmt is left null, so step() returns false. Values are bound in order to
    // ?1, ?2 and so on, and copied through SQLITE_TRANSIENT.
    Statement(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            return;
        }
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), values[i].data(), int(values[i].size()),
                              SQLITE_TRANSIENT);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    bool step() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // A NULL column gives an empty string. The byte count is used as the length, so embedded
        // NUL bytes are kept.
        return p ? std::string(p, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
    }
};

}  // namespace

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::empty() {
    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    // Gives a snapshot over an empty in-memory database with no rows and no folders; the open
    // result is not checked here.
    sqlite3_open(":memory:", &snapshot->db_);
    return snapshot;
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::load(const std::string& path,
                                                                 std::string& error) {
    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    if (sqlite3_open(":memory:", &snapshot->db_) != SQLITE_OK) {
        error = "no memory for the catalogue";
        return nullptr;
    }
    {
        platform::ScopedNamedMutex hold(kPublishMutex);
        if (!platform::fileExists(path)) {
            error = path + " is missing";
            return nullptr;
        }
        sqlite3* source = nullptr;
        if (sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            error = path + " cannot be read: " + (source ? sqlite3_errmsg(source) : "cannot open");
            sqlite3_close(source);
            return nullptr;
        }
        // Waits up to 30 s while another connection holds a lock on the source.
        sqlite3_busy_timeout(source, 30000);
        sqlite3_backup* backup = sqlite3_backup_init(snapshot->db_, "main", source, "main");
        // A step of -1 copies every page in one call, which ends with SQLITE_DONE on success. If
        // init fails, the error code comes from the destination database.
        int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(snapshot->db_);
        if (backup) sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            error = path + " cannot be read: " + sqlite3_errstr(rc);
            sqlite3_close(source);
            return nullptr;
        }
        sqlite3_close(source);
    }
    // Indexing runs after the mutex is released, because it reads only the in-memory copy.
    snapshot->indexRows();
    return snapshot;
}

CatalogueSnapshot::~CatalogueSnapshot() {
    sqlite3_close(db_);
}

void CatalogueSnapshot::indexRows() {
    struct TableColumns {
        MediaKind kind;
        const char* sql;
    };
    // Video and image tables have no genre or artist, so empty strings are selected; their class
    // column lands in album.
    const TableColumns tables[] = {
        {MediaKind::Audio, "select Title, Genre, Artist, Album, ParentDir, Filename from audio"},
        {MediaKind::Video, "select Title, '', '', VideoClass, ParentDir, Filename from video"},
        {MediaKind::Image, "select Title, '', '', ImageClass, ParentDir, Filename from image"},
    };
    for (const auto& table : tables) {
        Statement q(db_, table.sql, {});
        while (q.step()) {
            CatalogueRow row;
            row.kind = table.kind;
            row.title = q.text(0);
            row.genre = q.text(1);
            row.artist = q.text(2);
            row.album = q.text(3);
            row.parentDir = q.text(4);
            row.filename = q.text(5);
            const uint64_t key = contentKey(row.filename);
            rows_.emplace(key, std::move(row));
        }
    }
    auto addFolder = [&](std::string path) {
        if (path.empty()) return;
        // A trailing '/' is added so that "/music" and "/music/" give the same key.
        if (path.back() != '/') path += '/';
        folders_.emplace(contentKey(path), std::move(path));
    };
    Statement shared(db_, "select FullPath from sharedfolder", {});
    while (shared.step()) addFolder(shared.text(0));
    Statement below(db_, "select ParentDir, SubFolderName from subfolder", {});
    while (below.step()) {
        std::string parent = below.text(0);
        // Joins the parent and subfolder name: "/music" and "rock" become "/music/rock/".
        if (!parent.empty() && parent.back() != '/') parent += '/';
        addFolder(parent + below.text(1));
    }
}

// The pointer refers into the snapshot and stays valid only as long as the snapshot does.
const std::string* CatalogueSnapshot::folder(uint64_t key) const {
    auto it = folders_.find(key);
    return it == folders_.end() ? nullptr : &it->second;
}

bool CatalogueSnapshot::hasTable(const std::string& name) const {
    // The table name is bound as a parameter, not written into the SQL text.
    return number("select count(*) from sqlite_master where type = 'table' and name = ?1", {name}) >
           0;
}

const CatalogueRow* CatalogueSnapshot::row(uint64_t key) const {
    auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second;
}

std::vector<std::string> CatalogueSnapshot::texts(const char* sql,
                                                  const std::vector<std::string>& values) const {
    std::vector<std::string> out;
    Statement q(db_, sql, values);
    while (q.step()) out.push_back(q.text(0));
    return out;
}

int64_t CatalogueSnapshot::number(const char* sql, const std::vector<std::string>& values) const {
    Statement q(db_, sql, values);
    // Returns 0 when there is no row or the statement failed, which looks the same as a real count
    // of 0.
    return q.step() ? sqlite3_column_int64(q.stmt, 0) : 0;
}

}  // namespace velloran::server
