// Publishing against other processes: a holder of "DBSYNICMUTEX" in another
// process, the server's window in another process, and a publisher killed at
// random moments.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/publish/publish.h"
#include "catalogue/support/catalogue_folder.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace velloran::catalogue {
namespace {

using namespace db;
using testing::column0;
using testing::fileBytes;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kHelper = std::string(VELLORAN_BIN_DIR) + "/catalogue_test_helper";

class PublishProcessTest : public testing::CatalogueFolderTest {
  protected:
    std::unique_ptr<platform::Process> startHelper(const std::string& arguments) {
        auto p = platform::Process::start(kHelper + " " + root_ + "/program " + arguments);
        EXPECT_NE(p, nullptr) << kHelper;
        return p;
    }
    // Polls for a file the helper writes, up to a deadline.
    bool waitForFile(const std::string& name, std::chrono::milliseconds limit) {
        auto deadline = Clock::now() + limit;
        while (!fs::exists(program(name))) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::vector<std::string> publishedFolders() {
        return column0(kPublishedCatalogue, "select FullPath from sharedfolder");
    }
};

TEST_F(PublishProcessTest, PublishWaitsWhileAnotherProcessHoldsTheMutex) {
    auto holder = startHelper("hold-mutex");
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(waitForFile("held", std::chrono::seconds(10)));
    ASSERT_EQ(insertSharedFolder("a", "/m/a/"), 0);

    std::atomic<bool> done{false};
    std::thread publisher([&] {
        publish::publishCatalogue();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(publishedFolders().empty());

    std::ofstream(program("release")) << "1";
    publisher.join();
    EXPECT_EQ(publishedFolders(), std::vector<std::string>{"/m/a/"});
    EXPECT_EQ(holder->wait(std::chrono::seconds(10)), std::optional<int>(0));
}

TEST_F(PublishProcessTest, NotifyServerPostsTheReloadMessageToItsWindowOnly) {
    EXPECT_FALSE(publish::notifyServer());  // no server: nothing sent

    auto server = startHelper("server-window");
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(waitForFile("ready", std::chrono::seconds(10)));
    EXPECT_TRUE(publish::notifyServer());
    ASSERT_TRUE(waitForFile("message", std::chrono::seconds(10)));
    EXPECT_EQ(fileBytes(program("message")), "6667 0 0");
    EXPECT_EQ(server->wait(std::chrono::seconds(10)), std::optional<int>(0));
    EXPECT_FALSE(publish::notifyServer());  // its window is gone with it
}

// A catalogue file with `rows` audio rows (and one shared folder).
std::string buildCatalogue(const std::string& path, int rows, const std::string& tag) {
    EXPECT_TRUE(createEmptyCatalogue(path));
    SqliteDb db;
    EXPECT_EQ(db.open(path), 0);
    SqliteTransaction tx(db);
    insertSharedFolder(db, tag, "/media/" + tag + "/");
    for (int i = 0; i < rows; ++i) {
        AudioRow row;
        row.parentDir = "/media/" + tag + "/album " + std::to_string(i / 12) + "/";
        row.title = "track " + std::to_string(i) + ".mp3";
        row.filename = row.parentDir + row.title;
        row.sharedRoot = "/media/" + tag + "/";
        row.artist = "artist " + std::to_string(i % 97);
        insertAudioRow(db, row);
    }
    EXPECT_EQ(tx.commit(), 0);
    db.close();
    return fileBytes(path);
}

// Where the crash test's files live: a killed process leaves in the page cache
// exactly what it wrote, on any file system, so a memory-backed folder (where
// flushing to disk costs nothing) shows the same as a disk and keeps the test
// fast. A disk folder when there is none.
std::string crashFolder(const std::string& fallback) {
    std::string pattern = "/dev/shm/velloran-crash-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(pattern.data())) return pattern;
    fs::create_directories(fallback);
    return fallback;
}

TEST_F(PublishProcessTest, PublisherKilledAtRandomMomentsLeavesTheOldOrTheNewCatalogue) {
    const std::string dir = crashFolder(program("crash"));
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removeFolder{dir};
    const std::string oldFile = dir + "/old.db", newFile = dir + "/new.db";
    const std::string published = dir + "/ares.dll";
    const std::string oldBytes = buildCatalogue(oldFile, 500, "old");
    const std::string newBytes = buildCatalogue(newFile, 20000, "new");
    ASSERT_EQ(publish::copyCatalogueFile(oldFile, published), publish::kPublished);

    // The time of one publish, to spread the kills over a few of them.
    auto start = Clock::now();
    ASSERT_EQ(publish::copyCatalogueFile(newFile, dir + "/probe.dll"), publish::kPublished);
    auto once = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);

    std::mt19937 rng(20261212);
    std::uniform_int_distribution<long> delay(0, 2 * once.count());
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 50; ++round) {
        {
            auto child = platform::Process::start(kHelper + " " + dir + " publish-loop " + oldFile +
                                                  " " + newFile);
            ASSERT_NE(child, nullptr);
            // Count from the start of its loop, not of the process.
            auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!fs::exists(dir + "/started") && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
            child->terminate(9);
            ASSERT_TRUE(child->wait(std::chrono::seconds(10)).has_value());
        }

        const std::string bytes = fileBytes(published);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << "round " << round;
        (bytes == oldBytes ? sawOld : sawNew)++;
        ASSERT_EQ(column0(published, "PRAGMA integrity_check"), std::vector<std::string>{"ok"})
            << "round " << round;
        fs::remove(dir + "/started");
        // What a killed publisher leaves is its temporary file (cleared at
        // the next start).
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                fs::remove(e.path());
    }
    std::printf("kills leaving the old catalogue: %d, the new: %d (one publish %ld us)\n", sawOld,
                sawNew, static_cast<long>(once.count()));
}

}  // namespace
}  // namespace velloran::catalogue
