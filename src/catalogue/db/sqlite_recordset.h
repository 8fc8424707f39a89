// The result of one query, held whole: column names, then the rows, each cell
// as text or NULL. The read position starts before the first row; next() must
// be called once before the first row is read.
//
// This is also the entry point for modules that keep their own query texts
// (the library browser): the text is a constant with ?1, ?2, ... and every
// value is bound, never pasted into the text.
#pragma once

#include "catalogue/db/sqlite_db.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::catalogue::db {

class SqliteRecordset {
  public:
    SqliteRecordset() = default;

    // SqliteRecordsetInit: runs the query. On failure prints
    // "SqliteRecordsetInit:nErrorCode=%d\n" and "SqliteRecordsetInit:pErrMsg=%s\n"
    // and the recordset has no rows. Returns the SQLite result code (0 ok).
    int init(SqliteDb& db, std::string_view query, SqlParams params = {});

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const std::string& columnName(int column) const;

    // Moves to the next row: 1 if there was one, else 0.
    int next();

    // The text of a column of the current row ("" for NULL, a missing row or
    // column), cut to size - 1 bytes without splitting a UTF-8 character, as
    // a fixed buffer of `size` bytes would hold it. size 0 gives "".
    std::string getText(int column, size_t size) const;
    // The whole text, uncut.
    std::string getText(int column) const;
    // Copies into a caller's buffer, cut to fit and always terminated.
    void getText(int column, char* buffer, size_t size) const;
    // Leading decimal digits with an optional sign (atoi); NULL gives -1.
    int getInt(int column) const;
    bool isNull(int column) const;
    // For every column named exactly `name`, stores getInt of it in `out`;
    // returns the number of columns.
    int getIntByName(std::string_view name, int& out) const;

    // Every cell followed by five spaces, a line end after each row.
    void print() const;
    // Releases the rows; the recordset then reports none.
    void free();

  private:
    const std::optional<std::string>* cell(int column) const;
    std::vector<std::string> columns_;
    std::vector<std::vector<std::optional<std::string>>> rows_;
    long current_ = -1;
};

// Column 0 of the last row read, as a decimal number (0 for no rows). Used for
// "select count(*)" queries.
int queryScalar(SqliteDb& db, std::string_view query, SqlParams params = {});
// The number of rows the query returns.
int queryRowCount(SqliteDb& db, std::string_view query, SqlParams params = {});
// Opens the working copy, returns queryRowCount, closes (0 when it cannot be
// opened).
int workingRowCount(std::string_view query, SqlParams params = {});

}  // namespace velloran::catalogue::db
