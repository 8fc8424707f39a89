#include "catalogue/db/catalogue_files.h"

#include "app/server_interface.h"
#include "catalogue/publish/publish.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/named_mutex.h"

#include <sqlite3.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace velloran::catalogue::db {

static_assert(std::string_view(kPublishedCatalogue) == app::kPublishedCatalogue);
static_assert(std::string_view(kWorkingCatalogue) == app::kWorkingCatalogue);

namespace {

// The schema applied to a fresh in-memory database, as the bytes of a file.
bool buildEmptyCatalogue(std::string& bytes) {
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    bool ok = sqlite3_exec(memory, catalogueSchema(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_int64 size = 0;
        unsigned char* data = sqlite3_serialize(memory, "main", &size, 0);
        ok = data != nullptr && size > 0;
        if (ok) bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        sqlite3_free(data);
    }
    sqlite3_close(memory);
    return ok;
}

}  // namespace

void ensureCatalogueIndexes(SqliteDb& db) {
    if (!db.isOpen()) return;
    std::string_view schema = catalogueSchema();
    std::vector<std::string> statements;
    while (!schema.empty()) {
        size_t end = schema.find('\n');
        std::string_view line = schema.substr(0, end);
        schema = end == std::string_view::npos ? std::string_view() : schema.substr(end + 1);
        if (line.starts_with("CREATE INDEX")) statements.emplace_back(line);
    }
    statements.emplace_back(
        "CREATE INDEX IF NOT EXISTS subfolderisempty_path ON subfolderisempty(SubfolderPath, "
        "SharedRoot);");
    statements.emplace_back(
        "CREATE INDEX IF NOT EXISTS subfolderisempty_sharedroot ON subfolderisempty(SharedRoot);");
    for (const std::string& statement : statements) {
        // A table that does not exist (yet) simply gets no index.
        sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, nullptr);
    }
}

bool createEmptyCatalogue(const std::string& path) {
    if (platform::fileExists(path)) return false;
    std::string bytes;
    if (!buildEmptyCatalogue(bytes)) return false;
    return platform::writeFileAtomic(path, bytes);
}

bool ensurePublishedCatalogue() {
    if (platform::fileExists(kPublishedCatalogue)) return true;
    // Under the publishing mutex, so that a publish running at the same time
    // is never overwritten by the empty catalogue.
    platform::ScopedNamedMutex guard(app::kCatalogueMutex);
    if (platform::fileExists(kPublishedCatalogue)) return true;
    return createEmptyCatalogue(kPublishedCatalogue);
}

int openWorkingCatalogue(SqliteDb& db) {
    // Without a working copy, a scan would start from an empty file and its
    // publish would wipe the published catalogue: start from the published one.
    if (!platform::fileExists(kWorkingCatalogue)) publish::takeBackPublishedCatalogue();
    if (db.open(kWorkingCatalogue) != 0) return 1;
    db.setSynchronousOff();
    return 0;
}

int openPublishedCatalogue(SqliteDb& db) {
    ensurePublishedCatalogue();
    return db.open(kPublishedCatalogue);
}

}  // namespace velloran::catalogue::db
