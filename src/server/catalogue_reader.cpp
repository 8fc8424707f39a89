/*
 * Opens the catalogue read-only while holding the named mutex and builds one line with the row
 * count of each table. The mutex is held for the whole call, so the file checked for existence is
 * the same one that is counted.
 */
#include "server/catalogue_reader.h"

#include <sqlite3.h>

#include <vector>

#include "platform/dir.h"
#include "platform/named_mutex.h"

namespace velloran::server {

namespace {

// Doubles each embedded quote, e.g. a"b becomes "a""b", so any table name from sqlite_master can
// be used in the COUNT query.
std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

}  // namespace

std::string readCatalogueSummary(const std::string& path) {
    platform::ScopedNamedMutex hold("DBSYNICMUTEX");
    if (!platform::fileExists(path)) return "catalogue: " + path + " is missing";

    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails; that handle is closed here.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return "catalogue: " + path + " cannot be read: " + error;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                           -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return "catalogue: " + path + " cannot be read: " + error;
    }

    std::string summary = "catalogue:";
    if (tables.empty()) summary += " no tables";
    for (size_t i = 0; i < tables.size(); ++i) {
        std::string sql = "SELECT COUNT(*) FROM " + quoteIdentifier(tables[i]);
        // -1 marks a failed prepare or step. That table is reported as "unreadable" and the
        // remaining tables are still counted.
        long long rows = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            rows = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        // The first table follows a space and later ones a comma, e.g. "catalogue: audio 3, image
        // 0".
        summary += (i ? ", " : " ") + tables[i] + " " +
                   (rows < 0 ? std::string("unreadable") : std::to_string(rows));
    }
    sqlite3_close(db);
    return summary;
}

}  // namespace velloran::server
