// The connection and the recordset: open failures, the failure prints, the
// NULL rules, the cursor, cutting texts to a buffer, bound values, scalar and
// row-count queries, scoped transactions.
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/support/catalogue_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velloran::catalogue {
namespace {

using db::SqliteDb;
using db::SqliteRecordset;
using testing::CatalogueFolderTest;
namespace fs = std::filesystem;

// Each test gets a fresh scratch.db holding table t with two untyped columns, so bound values keep
// the storage class they were bound with.
class SqliteAccessTest : public CatalogueFolderTest {
  protected:
    void SetUp() override {
        CatalogueFolderTest::SetUp();
        ASSERT_EQ(db_.open(program("scratch.db")), 0);
        ASSERT_EQ(db_.execute(std::string("CREATE TABLE t(a, b);")), 0);
    }
    void TearDown() override {
        db_.close();
        CatalogueFolderTest::TearDown();
    }
    SqliteDb db_;
};

TEST_F(SqliteAccessTest, OpenFailuresReturnOneAndPrintOnlyForARealPath) {
    SqliteDb db;
    ::testing::internal::CaptureStdout();
    // An empty path fails with 1 and prints nothing, while a path whose folder does not exist
    // fails with 1 and prints one line.
    EXPECT_EQ(db.open(""), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(db.open(program("no/such/folder/x.db")), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "db open error.\n");
    EXPECT_FALSE(db.isOpen());

    ::testing::internal::CaptureStdout();
    // Only the return value and the absent file are checked; the printout is captured and dropped.
    EXPECT_EQ(db.openExisting(program("missing.db")), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(program("missing.db")));  // never created

    EXPECT_EQ(db.open(program("created.db")), 0);
    EXPECT_TRUE(fs::exists(program("created.db")));
    // Closing an already closed connection also returns 0.
    EXPECT_EQ(db.close(), 0);
    EXPECT_EQ(db.close(), 0);
}

TEST_F(SqliteAccessTest, FailedStatementPrintsTheThreeLinesAndReturnsTheCode) {
    ::testing::internal::CaptureStdout();
    int rc = db_.execute(std::string("DELETE FROM nosuch"));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, SQLITE_ERROR);
    // The three lines are the statement text, the SQLite code (1 is SQLITE_ERROR) and its message.
    EXPECT_EQ(out, "szSQL=DELETE FROM nosuch\nnErrorCode=1\npErrMsg=no such table: nosuch\n");

    ::testing::internal::CaptureStdout();
    rc = db_.execute("INSERT INTO nosuch VALUES(?1)", {"x"});
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, SQLITE_ERROR);
    // Only the first two lines are checked for the bound form.
    EXPECT_NE(out.find("szSQL=INSERT INTO nosuch VALUES(?1)\nnErrorCode=1\n"), std::string::npos);
}

TEST_F(SqliteAccessTest, RecordsetReadsNullsNumbersAndCutTexts) {
    // A default SqlParam binds as NULL.
    ASSERT_EQ(db_.execute("INSERT INTO t VALUES(?1, ?2)", {db::SqlParam(), "12abc"}), 0);
    ASSERT_EQ(db_.execute("INSERT INTO t VALUES(?1, ?2)", {"-7", "h\xC3\xA9llo"}), 0);

    SqliteRecordset rs;
    // Column a appears twice, giving three columns, so getIntByName below has two columns named
    // "a".
    ASSERT_EQ(rs.init(db_, "select a, b, a from t order by rowid"), 0);
    EXPECT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.columnCount(), 3);
    // Before the first next() there is no current row, and getText gives "".
    EXPECT_EQ(rs.getText(0), "");  // before the first next()

    ASSERT_EQ(rs.next(), 1);
    EXPECT_TRUE(rs.isNull(0));
    EXPECT_EQ(rs.getText(0, 16), "");
    // getInt reads NULL as -1, and text such as "12abc" as its leading number 12.
    EXPECT_EQ(rs.getInt(0), -1);
    EXPECT_EQ(rs.getInt(1), 12);

    ASSERT_EQ(rs.next(), 1);
    EXPECT_EQ(rs.getInt(0), -7);
    EXPECT_EQ(rs.getText(1, 100), "h\xC3\xA9llo");
    // "h" plus the two-byte é is three bytes, which with the terminating NUL fills four; a
    // three-byte buffer leaves room for only half of é, so é is dropped whole.
    EXPECT_EQ(rs.getText(1, 4), "h\xC3\xA9");  // three bytes fit a four-byte buffer
    EXPECT_EQ(rs.getText(1, 3), "h");          // never half a character
    EXPECT_EQ(rs.getText(1, 0), "");
    char buffer[4];
    // The pointer form writes the same cut text, NUL-terminated, into the caller's buffer.
    rs.getText(1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "h\xC3\xA9");

    int out = 99;
    EXPECT_EQ(rs.getIntByName("a", out), 3);
    EXPECT_EQ(out, -7);
    out = 99;
    rs.getIntByName("A", out);  // names compare exactly
    EXPECT_EQ(out, 99);

    // Past the last row next() keeps returning 0.
    EXPECT_EQ(rs.next(), 0);
    EXPECT_EQ(rs.next(), 0);

    ::testing::internal::CaptureStdout();
    rs.print();
    // Each value is followed by five spaces and NULL prints as nothing, so row one is "" then
    // "12abc" then "", each padded by five spaces.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "     12abc          \n-7     h\xC3\xA9llo     -7     \n");
    rs.free();
    // After free() the recordset holds no rows and next() returns 0.
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_EQ(rs.next(), 0);
}

TEST_F(SqliteAccessTest, EmptyAndFailedQueriesHaveNoRows) {
    SqliteRecordset rs;
    EXPECT_EQ(rs.init(db_, "select * from t"), 0);
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_EQ(rs.next(), 0);
    // GROUP BY over no matching rows returns no row at all, and queryScalar then gives 0.
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from t where a = 1 group by a"), 0);
    EXPECT_EQ(db::queryRowCount(db_, "select * from t"), 0);

    ::testing::internal::CaptureStdout();
    // A failed init returns nonzero, prints the code and message with a "SqliteRecordsetInit:"
    // prefix, and leaves zero rows.
    EXPECT_NE(rs.init(db_, "select * from nosuch"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "SqliteRecordsetInit:nErrorCode=1\nSqliteRecordsetInit:pErrMsg=no such table: "
              "nosuch\n");
    EXPECT_EQ(rs.rowCount(), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from nosuch"), 0);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SqliteAccessTest, ScalarIsTheLastRowAndCountsAreRows) {
    // queryScalar keeps the value of the last row, and "12x" reads as 12 by its leading digits.
    EXPECT_EQ(db::queryScalar(db_, "values (5), (9), ('12x')"), 12);
    EXPECT_EQ(db::queryRowCount(db_, "values (?1), (?2), (?3)", {1, 2, 3}), 3);
    // workingRowCount opens the working catalogue itself; its sharedfolder table starts empty
    // here.
    EXPECT_EQ(db::workingRowCount("select * from sharedfolder"), 0);
}

TEST_F(SqliteAccessTest, BoundValuesAreStoredAsTheyStandAndNeverChangeTheStatement) {
    const std::string hostile = "x\"); DROP TABLE t; --'%_\n\"a\"";
    // The text mixes quotes, a statement separator, a comment marker, wildcards and a newline; 1
    // << 40 binds as the 64-bit integer 1099511627776.
    ASSERT_EQ(db_.execute("INSERT INTO t VALUES(?1, ?2)", {hostile, int64_t{1} << 40}), 0);
    // A double-quoted value that names a column stays a value.
    ASSERT_EQ(db_.execute("INSERT INTO t VALUES(?1, ?2)", {"a", "b"}), 0);
    auto rows = testing::queryAll(db_, "select a, b from t order by rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], hostile);
    EXPECT_EQ(rows[0][1], "1099511627776");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"a", "b"}));
    // The same text bound in a WHERE clause finds exactly the one row.
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from t where a = ?1", {hostile}), 1);
}

TEST_F(SqliteAccessTest, TransactionRollsBackUnlessCommitted) {
    {
        // The destructor rolls back a transaction that was never committed.
        db::SqliteTransaction tx(db_);
        ASSERT_TRUE(tx.active());
        db_.execute("INSERT INTO t VALUES(?1, ?2)", {1, 1});
    }
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from t"), 0);
    {
        db::SqliteTransaction tx(db_);
        db_.execute("INSERT INTO t VALUES(?1, ?2)", {1, 1});
        // commitAndBegin keeps what was written so far and opens a new transaction at once, so
        // active() stays true.
        EXPECT_EQ(tx.commitAndBegin(), 0);
        EXPECT_TRUE(tx.active());
        db_.execute("INSERT INTO t VALUES(?1, ?2)", {2, 2});
        // destroyed without commit: the second batch is undone, the first kept
    }
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from t"), 1);
    {
        db::SqliteTransaction tx(db_);
        db_.execute("INSERT INTO t VALUES(?1, ?2)", {3, 3});
        EXPECT_EQ(tx.commit(), 0);
        // After commit() nothing is left for the destructor to roll back.
        EXPECT_FALSE(tx.active());
    }
    EXPECT_EQ(db::queryScalar(db_, "select count(*) from t"), 2);
}

}  // namespace
}  // namespace velloran::catalogue
