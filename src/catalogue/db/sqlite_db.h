// The connection to one catalogue file. One owner at a time: a SqliteDb is
// used by the thread that opened it. Statements with values always go
// through bound parameters, so a quote, a percent sign or a newline in a file
// name is stored and matched as it stands and can never change a statement.
//
// The connection keeps the statements it has prepared (keyed by their text),
// so a scan that inserts thousands of rows through one connection prepares
// each statement once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velloran::catalogue::db {

// One bound value: text (UTF-8), integer, blob or NULL. Holds views only: the
// values must outlive the call they are passed to (temporaries do).
class SqlParam {
  public:
    enum class Kind { Null, Int, Text, Blob };

    SqlParam() = default;  // NULL
    SqlParam(int value) : kind_(Kind::Int), int_(value) {}
    SqlParam(int64_t value) : kind_(Kind::Int), int_(value) {}
    SqlParam(std::string_view text) : kind_(Kind::Text), text_(text) {}
    SqlParam(const std::string& text) : kind_(Kind::Text), text_(text) {}
    SqlParam(const char* text) : kind_(Kind::Text), text_(text) {}
    static SqlParam blob(std::string_view bytes) {
        SqlParam p(bytes);
        p.kind_ = Kind::Blob;
        return p;
    }

    Kind kind() const { return kind_; }
    int64_t intValue() const { return int_; }
    std::string_view textValue() const { return text_; }

  private:
    Kind kind_ = Kind::Null;
    int64_t int_ = 0;
    std::string_view text_;
};

using SqlParams = std::initializer_list<SqlParam>;

class SqliteDb {
  public:
    SqliteDb();
    ~SqliteDb();  // closes
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating if missing) the file. 0 on success; on failure prints
    // "db open error.\n" and returns 1. An empty path returns 1 silently.
    int open(const std::string& path);
    // Opens an existing file only (never creates it). 0 or 1 as open().
    int openExisting(const std::string& path);
    // Closes the handle if open (finalising the kept statements); returns 0.
    int close();
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    // Runs one or more statements without values. On failure prints
    // "szSQL=%s\n", "nErrorCode=%d\n", "pErrMsg=%s\n" and returns the SQLite
    // result code; 0 on success.
    int execute(const std::string& statement);
    // Runs one statement with bound values (?1, ?2, ... in order). Same result
    // and prints as execute().
    int execute(std::string_view statement, SqlParams params);
    // Rows changed by the last statement.
    int changes() const;

    // The kept prepared statement for this text, reset and with its bindings
    // cleared and `params` bound; nullptr when it cannot be prepared or bound,
    // after the prints of execute(), or silently with the code in *failure
    // when `failure` is given. For the recordset and the statement
    // operations; the statement stays owned by the connection (reset it when
    // done, so that it releases its bound values and its lock).
    sqlite3_stmt* prepare(std::string_view statement, SqlParams params, int* failure = nullptr);
    // Prints the three failure lines for `statement` with the connection's
    // current error.
    void printFailure(std::string_view statement, int code) const;

    // Skips the flushes to disk on this connection (the working copy is a
    // scratch copy, taken back from the published file at every start).
    void setSynchronousOff();

    sqlite3* handle() const { return handle_; }

  private:
    int openWithFlags(const std::string& path, int flags);
    sqlite3* handle_ = nullptr;
    std::string path_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

// A transaction for a scope: BEGIN on construction, ROLLBACK on destruction
// unless commit() ran. A scan batches its inserts with commitAndBegin().
class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool active() const { return active_; }
    // COMMIT; 0 on success (the transaction is then over).
    int commit();
    // COMMIT, then BEGIN again: for batching a long run of inserts.
    int commitAndBegin();
    // ROLLBACK now.
    void rollback();

  private:
    SqliteDb& db_;
    bool active_ = false;
};

}  // namespace velloran::catalogue::db
