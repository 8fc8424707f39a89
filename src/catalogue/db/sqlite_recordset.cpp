/*
 * Runs a query once and copies its whole result into memory: the column names, then every row as
 * optional texts, with NULL kept apart from text. The cursor current_ starts before the first row;
 * next moves it, and the getters read the cell under it, giving empty text or -1 outside the rows.
 * queryScalar, queryRowCount and workingRowCount each build a recordset, read it and drop it.
 */
#include "catalogue/db/sqlite_recordset.h"

#include "catalogue/db/catalogue_files.h"
#include "platform/text.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velloran::catalogue::db {

namespace {

// Returned by reference for bad column indexes, so it must outlive the call.
const std::string kEmpty;

void printInitFailure(SqliteDb& db, int code) {
    std::printf("SqliteRecordsetInit:nErrorCode=%d\n", code);
    std::printf("SqliteRecordsetInit:pErrMsg=%s\n",
                db.handle() ? sqlite3_errmsg(db.handle()) : "not open");
}

}  // namespace

int SqliteRecordset::init(SqliteDb& db, std::string_view query, SqlParams params) {
    free();
    if (!db.isOpen()) {
        printInitFailure(db, SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    int rc = SQLITE_OK;
    sqlite3_stmt* stmt = db.prepare(query, params, &rc);
    if (!stmt) {
        printInitFailure(db, rc);
        return rc;
    }
    if (rc == SQLITE_OK) {
        int columns = sqlite3_column_count(stmt);
        columns_.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            columns_.emplace_back(name ? name : "");
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row(columns);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
                const unsigned char* text = sqlite3_column_text(stmt, c);
                // The byte count is read after the text call, so it is the length of the text form
                // and holds even with embedded zero bytes.
                int bytes = sqlite3_column_bytes(stmt, c);
                row[c].emplace(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
            }
            rows_.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        printInitFailure(db, rc);
        // A step failure drops the rows already fetched but keeps the column names.
        rows_.clear();
    }
    // Resetting at once releases the cached statement's lock and its bound views, since all rows
    // are already copied.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

const std::string& SqliteRecordset::columnName(int column) const {
    if (column < 0 || column >= columnCount()) return kEmpty;
    return columns_[column];
}

int SqliteRecordset::next() {
    // At the end the cursor is pinned one past the last row, so further calls keep returning 0 and
    // the getters read nothing.
    if (current_ + 1 >= static_cast<long>(rows_.size())) {
        current_ = static_cast<long>(rows_.size());
        return 0;
    }
    ++current_;
    return 1;
}

const std::optional<std::string>* SqliteRecordset::cell(int column) const {
    if (current_ < 0 || current_ >= static_cast<long>(rows_.size())) return nullptr;
    if (column < 0 || column >= columnCount()) return nullptr;
    return &rows_[current_][column];
}

bool SqliteRecordset::isNull(int column) const {
    const auto* c = cell(column);
    return !c || !c->has_value();
}

std::string SqliteRecordset::getText(int column) const {
    const auto* c = cell(column);
    if (!c || !c->has_value()) return {};
    return **c;
}

std::string SqliteRecordset::getText(int column, size_t size) const {
    if (size == 0) return {};
    const auto* c = cell(column);
    if (!c || !c->has_value()) return {};
    return platform::cutUtf8(**c, size - 1);
}

void SqliteRecordset::getText(int column, char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    std::string text = getText(column, size);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

int SqliteRecordset::getInt(int column) const {
    const auto* c = cell(column);
    // NULL and bad positions give -1; a text that is not a number gives atoi's 0.
    if (!c || !c->has_value()) return -1;
    return std::atoi((*c)->c_str());
}

int SqliteRecordset::getIntByName(std::string_view name, int& out) const {
    for (int c = 0; c < columnCount(); ++c) {
        // The last column with this name wins; `out` is left as it was when no column matches.
        if (columns_[c] == name) out = getInt(c);
    }
    return columnCount();
}

void SqliteRecordset::print() const {
    for (const auto& row : rows_) {
        for (const auto& c : row) std::printf("%s     ", c ? c->c_str() : "");
        std::printf("\n");
    }
}

void SqliteRecordset::free() {
    columns_.clear();
    rows_.clear();
    current_ = -1;
}

int queryScalar(SqliteDb& db, std::string_view query, SqlParams params) {
    SqliteRecordset rs;
    rs.init(db, query, params);
    int value = 0;
    while (rs.next()) value = std::atoi(rs.getText(0, 1024).c_str());
    return value;
}

int queryRowCount(SqliteDb& db, std::string_view query, SqlParams params) {
    SqliteRecordset rs;
    rs.init(db, query, params);
    return rs.rowCount();
}

int workingRowCount(std::string_view query, SqlParams params) {
    SqliteDb db;
    if (openWorkingCatalogue(db) != 0) return 0;
    return queryRowCount(db, query, params);
}

}  // namespace velloran::catalogue::db
