// Publishing in one process: the cancel-aware and plain forms, the mutex
// (held by another handle, or missing), the copy being a committed state of
// the working copy, and what is never published.
#include "app/server_interface.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/publish/publish.h"
#include "catalogue/support/catalogue_folder.h"
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velloran::catalogue {
namespace {

using namespace db;
using testing::column0;
using testing::fileBytes;
namespace fs = std::filesystem;

// Keeps each status text a publish reports, in order, so a test can compare the whole sequence at
// once.
struct RecordingObserver : publish::PublishObserver {
    void publishStatus(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class PublishTest : public testing::CatalogueFolderTest {
  protected:
    // insertSharedFolder returns 0 on success; a failed ASSERT here only returns from this helper,
    // so the calling test goes on and fails at its own later checks.
    void addFolder(const std::string& fullPath) {
        ASSERT_EQ(insertSharedFolder("name", fullPath), 0);
    }
    std::vector<std::string> publishedFolders() {
        // Ordered by FullPath so the result can be compared with a sorted list whatever order the
        // rows were stored in.
        return column0(kPublishedCatalogue, "select FullPath from sharedfolder order by FullPath");
    }
};

// Adds a second folder so the working copy differs from the published file; the check below proves
// it, so the equality at the end can only come from the published file being copied back.
TEST_F(PublishTest, CancelledScanTakesThePublishedFileBackAndClearsTheFlag) {
    addFolder("/m/kept/");
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    const std::string published = fileBytes(kPublishedCatalogue);
    addFolder("/m/cancelled/");  // what the cancelled scan wrote
    ASSERT_NE(fileBytes(kWorkingCatalogue), published);

    std::atomic<int> cancel{1};
    RecordingObserver observer;
    // A nonzero flag turns this form into a take-back: the published file replaces the working
    // copy, the flag is reset to 0 and the result is still kPublished, with exactly one status
    // text.
    EXPECT_EQ(publish::publishCatalogue(cancel, &observer), publish::kPublished);
    EXPECT_EQ(cancel.load(), 0);
    EXPECT_EQ(observer.texts, std::vector<std::string>{"Updating DATABASE"});
    EXPECT_EQ(fileBytes(kWorkingCatalogue), published);
    EXPECT_EQ(fileBytes(kPublishedCatalogue), published);
}

TEST_F(PublishTest, ForwardPublishingAndThePlainFormIgnoringTheFlag) {
    std::atomic<int> cancel{0};
    RecordingObserver observer;
    addFolder("/m/a/");
    EXPECT_EQ(publish::publishCatalogue(cancel, &observer), publish::kPublished);
    EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/a/"});
    EXPECT_EQ(observer.texts, std::vector<std::string>{"Updating DATABASE"});

    // A delete while an earlier scan's cancel flag is still set: forward.
    cancel = 1;
    addFolder("/m/b/");
    // The plain form neither reads nor clears the flag, so it publishes forward and the flag stays
    // at 1.
    EXPECT_EQ(publish::publishCatalogue(), publish::kPublished);
    EXPECT_EQ(cancel.load(), 1);
    EXPECT_EQ(publishedFolders(), (std::vector<std::string>{"/m/a/", "/m/b/"}));
    EXPECT_EQ(fileBytes(kPublishedCatalogue), fileBytes(kWorkingCatalogue));

    // Nothing but the two catalogue files is left in the folder.
    std::vector<std::string> names;
    // Only the two catalogue files may remain in the current directory, so any temporary copy a
    // publish leaves behind fails this check.
    for (auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ares.dll", "rereva.dll"}));
}

TEST_F(PublishTest, TakingBackClearsTheLeftoversOfAKilledPublish) {
    addFolder("/m/a/");
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    addFolder("/m/b/");
    // Only temporary names built from a catalogue file name followed by ".tmp-" are removed;
    // notes.tmp-1 shows that other files are kept.
    for (const char* name : {"ares.dll.tmp-Ab12Cd", "rereva.dll.tmp-x1y2z3", "notes.tmp-1"})
        std::ofstream(name) << "partial";
    EXPECT_EQ(publish::takeBackPublishedCatalogue(), publish::kPublished);
    EXPECT_EQ(fileBytes(kWorkingCatalogue), fileBytes(kPublishedCatalogue));
    EXPECT_FALSE(fs::exists("ares.dll.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists("rereva.dll.tmp-x1y2z3"));
    EXPECT_TRUE(fs::exists("notes.tmp-1"));
}

TEST_F(PublishTest, WithoutTheMutexTheCopyStillHappens) {
    // No handle exists for the mutex, so publish has nothing to wait on and copies anyway.
    ASSERT_EQ(platform::NamedMutex::open(app::kCatalogueMutex), nullptr);
    addFolder("/m/a/");
    EXPECT_EQ(publish::publishCatalogue(), publish::kPublished);
    EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/a/"});
}

TEST_F(PublishTest, PublishWaitsForAnotherHolderOfTheMutex) {
    bool existed = true;
    auto holder = platform::NamedMutex::create(app::kCatalogueMutex, &existed);
    ASSERT_NE(holder, nullptr);
    // existed being false shows this handle created the mutex; wait then takes it, so the
    // publisher thread has to block.
    EXPECT_FALSE(existed);
    ASSERT_TRUE(holder->wait());
    addFolder("/m/a/");

    std::atomic<bool> done{false};
    std::thread publisher([&] {
        publish::publishCatalogue();
        done = true;
    });
    // The 150 ms pause only shows the publisher has not got through within that time; release then
    // lets it finish and publish.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(publishedFolders().empty());
    holder->release();
    publisher.join();
    EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/a/"});
}

TEST_F(PublishTest, OnlyCommittedRowsArePublished) {
    addFolder("/m/committed/");
    SqliteDb writer;
    ASSERT_EQ(openWorkingCatalogue(writer), 0);
    {
        // A second handle holds an open write transaction with an uncommitted row; a publish
        // meanwhile copies the committed state only, and the row appears once it is committed.
        SqliteTransaction tx(writer);
        ASSERT_EQ(insertSharedFolder(writer, "n", "/m/pending/"), 0);
        EXPECT_EQ(publish::publishCatalogue(), publish::kPublished);
        EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/committed/"});
        ASSERT_EQ(tx.commit(), 0);
    }
    EXPECT_EQ(publish::publishCatalogue(), publish::kPublished);
    EXPECT_EQ(publishedFolders(), (std::vector<std::string>{"/m/committed/", "/m/pending/"}));
}

TEST_F(PublishTest, TransactionACrashedWriterLeftIsRolledBackInTheCopy) {
    // Freeze the files of a writer that has changed pages on disk but not
    // committed: the database with a hot journal beside it, as a crash leaves
    // them.
    {
        SqliteDb w;
        ASSERT_EQ(w.open(program("src.db")), 0);
        // cache_size=1 makes SQLite spill changed pages into the database file before commit, so
        // the file holds uncommitted changes and the rollback journal beside it is hot.
        ASSERT_EQ(w.execute(std::string("PRAGMA cache_size=1; CREATE TABLE t(x);"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                                        "FROM n WHERE i < 2000) INSERT INTO t SELECT "
                                        "printf('row %04d %.100c', i, 'x') FROM n;")),
                  0);
        ASSERT_EQ(w.execute(std::string("BEGIN; UPDATE t SET x = 'changed ' || x;")), 0);
        ASSERT_TRUE(fs::exists(program("src.db-journal")));
        // Copying both files while the transaction is open freezes the state a crash would leave;
        // the ROLLBACK afterwards restores src.db only.
        fs::copy_file(program("src.db"), program("crashed.db"));
        fs::copy_file(program("src.db-journal"), program("crashed.db-journal"));
        w.execute(std::string("ROLLBACK;"));
    }
    ASSERT_NE(fileBytes(program("crashed.db")), fileBytes(program("src.db")));  // torn
    // Publishing the torn file must yield the rolled-back state: it passes the integrity check and
    // has 2000 rows, none changed. column0 reads only the first column, so the first query yields
    // just the count.
    EXPECT_EQ(publish::copyCatalogueFile(program("crashed.db"), kPublishedCatalogue),
              publish::kPublished);
    EXPECT_EQ(column0(kPublishedCatalogue, "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"});
    EXPECT_EQ(column0(kPublishedCatalogue, "select count(*), sum(x like 'changed%') from t"),
              std::vector<std::string>{"2000"});
    EXPECT_EQ(column0(kPublishedCatalogue, "select count(*) from t where x like 'changed%'"),
              std::vector<std::string>{"0"});
}

TEST_F(PublishTest, AWorkingCopyThatIsNoDatabaseIsNeverPublished) {
    addFolder("/m/a/");
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    const std::string published = fileBytes(kPublishedCatalogue);

    {
        // 8192 bytes of 'g' are no SQLite database, so publishing fails with kCopyFailed and the
        // published file stays as it was.
        std::ofstream garbage(kWorkingCatalogue, std::ios::binary | std::ios::trunc);
        garbage << std::string(8192, 'g');
    }
    EXPECT_EQ(publish::publishCatalogue(), publish::kCopyFailed);
    EXPECT_EQ(fileBytes(kPublishedCatalogue), published);

    fs::remove(kWorkingCatalogue);
    // A missing source fails too, without being created and without touching the published file.
    EXPECT_EQ(publish::copyCatalogueFile(kWorkingCatalogue, kPublishedCatalogue),
              publish::kCopyFailed);
    EXPECT_FALSE(fs::exists(kWorkingCatalogue));  // never created by the attempt
    EXPECT_EQ(fileBytes(kPublishedCatalogue), published);
}

TEST_F(PublishTest, AMostlyFreeWorkingCopyIsCompactedBeforeItIsPublished) {
    auto fill = [](int rows) {
        SqliteDb working;
        ASSERT_EQ(openWorkingCatalogue(working), 0);
        // Each row's filename carries 60 random bytes as 120 hex digits, so 20000 rows give a file
        // above 2 MiB (2u << 20).
        ASSERT_EQ(working.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < " +
                                  std::to_string(rows) +
                                  ") INSERT INTO audio SELECT 'title ' || i, 0, 'g', 'a', 'b', "
                                  "'/m/big/', '/m/big/' || hex(randomblob(60)) || '.mp3', "
                                  "'/m/big/' FROM n;"),
                  0);
    };
    auto size = [](const char* file) { return fs::file_size(file); };
    fill(20000);
    addFolder("/m/kept/");
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    const auto full = size(kPublishedCatalogue);
    ASSERT_GT(full, 2u << 20);

    // A few rows deleted: the free pages are kept for the next rows.
    {
        SqliteDb working;
        ASSERT_EQ(openWorkingCatalogue(working), 0);
        // Deleting every tenth row frees too little: the published file keeps exactly its full
        // size, so no compaction took place.
        ASSERT_EQ(working.execute(std::string("DELETE FROM audio WHERE rowid % 10 = 0;")), 0);
    }
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    EXPECT_EQ(size(kPublishedCatalogue), full);

    // The big share gone: both publish forms hand over a compact file with
    // every remaining row.
    {
        SqliteDb working;
        ASSERT_EQ(openWorkingCatalogue(working), 0);
        // With every audio row gone, the working and published files both end below a tenth of the
        // full size, so the working copy itself is compacted before the copy; the shared folder
        // row survives.
        ASSERT_EQ(working.execute(std::string("DELETE FROM audio;")), 0);
    }
    std::atomic<int> cancel{0};
    ASSERT_EQ(publish::publishCatalogue(cancel, nullptr), publish::kPublished);
    EXPECT_LT(size(kPublishedCatalogue), full / 10);
    EXPECT_LT(size(kWorkingCatalogue), full / 10);
    EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/kept/"});
    // A second call on the already compact file returns false.
    EXPECT_FALSE(publish::compactWhenMostlyFree(kWorkingCatalogue));  // nothing left to gain
}

}  // namespace
}  // namespace velloran::catalogue
