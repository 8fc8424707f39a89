/*
 * Wraps one SQLite connection, its cache of prepared statements keyed by their text, and a scoped
 * transaction. Bound statements from both execute forms and from SqliteRecordset go through
 * prepare, which reuses a cached statement after resetting it. close finalises the cache before
 * closing the handle, and the destructor calls close. SqliteTransaction issues BEGIN, COMMIT and
 * ROLLBACK through execute and tracks whether its transaction is still open.
 */
#include "catalogue/db/sqlite_db.h"

#include <sqlite3.h>

#include <cstdio>

namespace velloran::catalogue::db {

namespace {

// Writers on other threads (the watcher, a scan job, a page command) hold
// their locks for one statement or one batch; wait for them rather than fail.
constexpr int kBusyTimeoutMs = 30000;

// SQLite binds NULL for a null pointer; an empty text or blob is not NULL.
const char* bytesOf(const SqlParam& p) {
    return p.textValue().data() ? p.textValue().data() : "";
}

}  // namespace

SqliteDb::SqliteDb() = default;

SqliteDb::~SqliteDb() {
    close();
}

int SqliteDb::open(const std::string& path) {
    return openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

int SqliteDb::openExisting(const std::string& path) {
    return openWithFlags(path, SQLITE_OPEN_READWRITE);
}

int SqliteDb::openWithFlags(const std::string& path, int flags) {
    // Closing first lets a connection be reopened on another file without keeping the earlier
    // handle or its cached statements.
    close();
    if (path.empty()) return 1;
    sqlite3* handle = nullptr;
    // NOMUTEX turns off SQLite's locking for this connection, so the connection must stay with one
    // thread, as the header requires.
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and that handle must still be
        // closed.
        if (handle) sqlite3_close(handle);
        std::printf("db open error.\n");
        return 1;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    handle_ = handle;
    path_ = path;
    return 0;
}

int SqliteDb::close() {
    // Statements are finalised before the close, since SQLite refuses to close a connection that
    // still has unfinalised statements.
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    if (handle_) {
        sqlite3_close(handle_);
        handle_ = nullptr;
    }
    path_.clear();
    return 0;
}

void SqliteDb::printFailure(std::string_view statement, int code) const {
    std::printf("szSQL=%.*s\n", static_cast<int>(statement.size()), statement.data());
    std::printf("nErrorCode=%d\n", code);
    std::printf("pErrMsg=%s\n", handle_ ? sqlite3_errmsg(handle_) : "not open");
}

int SqliteDb::execute(const std::string& statement) {
    if (!handle_) {
        printFailure(statement, SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    char* message = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first failure; the
    // message it allocates is freed below.
    int rc = sqlite3_exec(handle_, statement.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::printf("szSQL=%s\n", statement.c_str());
        std::printf("nErrorCode=%d\n", rc);
        std::printf("pErrMsg=%s\n", message ? message : "");
    }
    sqlite3_free(message);
    return rc;
}

sqlite3_stmt* SqliteDb::prepare(std::string_view statement, SqlParams params, int* failure) {
    // Reports the code through *failure without printing when the caller asked for that; otherwise
    // prints here.
    auto fail = [&](int rc) -> sqlite3_stmt* {
        if (failure) {
            *failure = rc;
        } else {
            printFailure(statement, rc);
        }
        return nullptr;
    };
    if (!handle_) return fail(SQLITE_MISUSE);
    sqlite3_stmt* stmt = nullptr;
    auto found = statements_.find(statement);
    if (found != statements_.end()) {
        stmt = found->second;
        // The same text on this connection shares one statement, so a cached statement is reset
        // and unbound before new values go in.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        int rc = sqlite3_prepare_v2(handle_, statement.data(), static_cast<int>(statement.size()),
                                    &stmt, nullptr);
        if (rc != SQLITE_OK || !stmt) {
            if (stmt) sqlite3_finalize(stmt);
            // Text with no statement in it, such as empty text or only whitespace, prepares with
            // SQLITE_OK and a null statement.
            return fail(rc == SQLITE_OK ? SQLITE_ERROR : rc);  // an empty text is an error
        }
        statements_.emplace(std::string(statement), stmt);
    }
    // Parameters bind to ?1, ?2, ... in the order given; placeholders beyond the list stay NULL
    // after the bindings are cleared.
    int index = 1;
    for (const SqlParam& p : params) {
        int rc = SQLITE_OK;
        switch (p.kind()) {
            case SqlParam::Kind::Null:
                rc = sqlite3_bind_null(stmt, index);
                break;
            case SqlParam::Kind::Int:
                rc = sqlite3_bind_int64(stmt, index, p.intValue());
                break;
            case SqlParam::Kind::Text:
                rc = sqlite3_bind_text64(stmt, index, bytesOf(p), p.textValue().size(),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            case SqlParam::Kind::Blob:
                rc = sqlite3_bind_blob64(stmt, index, bytesOf(p), p.textValue().size(),
                                         SQLITE_STATIC);
                break;
        }
        if (rc != SQLITE_OK) {
            // Drops the values already bound, so the cached statement keeps no views of the
            // caller's data.
            sqlite3_clear_bindings(stmt);
            return fail(rc);
        }
        ++index;
    }
    return stmt;
}

int SqliteDb::execute(std::string_view statement, SqlParams params) {
    int failure = SQLITE_OK;
    sqlite3_stmt* stmt = prepare(statement, params, &failure);
    if (!stmt) {
        printFailure(statement, failure);
        return failure;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) printFailure(statement, rc);
    // Release the statement's hold on the file (and its bound views) at once.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

int SqliteDb::changes() const {
    return handle_ ? sqlite3_changes(handle_) : 0;
}

void SqliteDb::setSynchronousOff() {
    if (handle_) execute(std::string("PRAGMA synchronous=OFF;"));
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) {
    // active_ is set only when BEGIN succeeded, so commit after a failed start returns
    // SQLITE_MISUSE and the destructor does nothing.
    active_ = db_.isOpen() && db_.execute(std::string("BEGIN;")) == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction() {
    rollback();
}

int SqliteTransaction::commit() {
    if (!active_) return SQLITE_MISUSE;
    int rc = db_.execute(std::string("COMMIT;"));
    if (rc != SQLITE_OK) {
        rollback();
        return rc;
    }
    active_ = false;
    return SQLITE_OK;
}

int SqliteTransaction::commitAndBegin() {
    int rc = commit();
    // A new transaction is begun even after a failed commit, and the commit's code is returned.
    active_ = db_.isOpen() && db_.execute(std::string("BEGIN;")) == SQLITE_OK;
    return rc;
}

void SqliteTransaction::rollback() {
    if (!active_) return;
    active_ = false;
    // A failed statement may already have ended the transaction.
    if (!sqlite3_get_autocommit(db_.handle())) db_.execute(std::string("ROLLBACK;"));
}

}  // namespace velloran::catalogue::db
