/*
 * Drives ChangeNotifier against a real temporary folder. Each test changes files, then collect
 * drains every batch until the notifier stays quiet, flattening records into Seen values. In the
 * expectations below, action 1 follows a create, 2 a removal, 3 a rewrite, and 4 and 5 the old and
 * new names of a rename. SetUp makes a fresh folder and notifier; TearDown resets the static test
 * limits and frees the notifier before deleting the folder.
 */
#include "platform/change_notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velloran::platform::ChangeBatch;
using velloran::platform::ChangeNotifier;
using velloran::platform::ChangeRecord;
using velloran::platform::WatchProblem;

namespace {

// One change record reduced to what the tests compare; the defaulted == lets whole vectors be
// checked with EXPECT_EQ.
struct Seen {
    int action;
    std::string name;
    bool isDirectory;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen when an expectation fails.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.action << ", " << s.name << (s.isDirectory ? ", dir}" : "}");
}

class ChangeNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/velloran-notify-XXXXXX";
        root_ = mkdtemp(tmpl);
        notifier_ = ChangeNotifier::create();
        ASSERT_TRUE(notifier_);
    }
    void TearDown() override {
        // The limits are static, so they must be reset here or one test's limit would carry into
        // the next.
        ChangeNotifier::setWatchLimitForTesting(-1);
        ChangeNotifier::setQueueLimitForTesting(-1);
        // The notifier goes first, so the folder is removed with no watches left on it.
        notifier_.reset();
        fs::remove_all(root_);
    }

    static void writeFile(const fs::path& p, const std::string& text = "data") {
        std::ofstream(p, std::ios::binary) << text;
    }

    // Everything that arrives until nothing more comes for `quiet`.
    std::vector<Seen> collect(std::chrono::milliseconds quiet = 150ms) {
        std::vector<Seen> seen;
        ChangeBatch batch;
        // wait returns false once nothing arrives within quiet, which ends the loop; folderId and
        // overflow describe the whole batch.
        while (notifier_->wait(batch, quiet)) {
            for (const auto& r : batch.records) seen.push_back({r.action, r.name, r.isDirectory});
            lastFolder_ = batch.folderId;
            if (batch.overflow) overflows_++;
        }
        return seen;
    }

    fs::path root_;
    std::unique_ptr<ChangeNotifier> notifier_;
    int lastFolder_ = 0;
    int overflows_ = 0;
};

TEST_F(ChangeNotifierTest, FileLifecycleGivesTheActionsOfTheCatalogueWatcher) {
    fs::create_directories(root_ / "music");
    int id = notifier_->addFolder(root_.string());
    ASSERT_GT(id, 0);

    writeFile(root_ / "music" / "a.mp3");
    // The create and the write after it are expected as a single add, not an add followed by a
    // modify.
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "music/a.mp3", false}}));
    EXPECT_EQ(lastFolder_, id);

    writeFile(root_ / "music" / "a.mp3", "new content");  // rewritten: modified
    EXPECT_EQ(collect(), (std::vector<Seen>{{3, "music/a.mp3", false}}));

    fs::rename(root_ / "music" / "a.mp3", root_ / "music" / "b.mp3");
    // A rename inside the watched tree gives the old name then the new name, in that order.
    EXPECT_EQ(collect(), (std::vector<Seen>{{4, "music/a.mp3", false}, {5, "music/b.mp3", false}}));

    fs::create_directories(root_ / "other");
    // Drains the add of the new folder so it does not mix into the next expectation.
    collect();
    fs::rename(root_ / "music" / "b.mp3", root_ / "other" / "b.mp3");
    // A move between two subfolders is expected as a removal and an add, not as a rename pair.
    EXPECT_EQ(collect(), (std::vector<Seen>{{2, "music/b.mp3", false}, {1, "other/b.mp3", false}}));

    fs::remove(root_ / "other" / "b.mp3");
    EXPECT_EQ(collect(), (std::vector<Seen>{{2, "other/b.mp3", false}}));
}

TEST_F(ChangeNotifierTest, NewFileIsReportedOnlyOnceItIsComplete) {
    ASSERT_GT(notifier_->addFolder(root_.string()), 0);
    {
        std::ofstream out(root_ / "slow.mp3", std::ios::binary);
        out << "first piece";
        out.flush();
        // While the stream is still open nothing is reported, even after a flush; the add appears
        // only once the block closes the file.
        EXPECT_TRUE(collect(100ms).empty());
        out << "second piece";
    }
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "slow.mp3", false}}));
}

TEST_F(ChangeNotifierTest, FoldersAreWatchedAsTheyAppearAndFollowTheirNames) {
    ASSERT_GT(notifier_->addFolder(root_.string()), 0);

    fs::create_directories(root_ / "My.Music" / "deep");
    auto seen = collect();
    ASSERT_FALSE(seen.empty());
    // Only the first record is pinned, the parent folder as an add; what follows for deep is left
    // open.
    EXPECT_EQ(seen.front(), (Seen{1, "My.Music", true}));

    writeFile(root_ / "My.Music" / "deep" / "x.jpg");
    // The file in deep is reported, so a folder created together with its subfolder is watched all
    // the way down.
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "My.Music/deep/x.jpg", false}}));

    fs::rename(root_ / "My.Music", root_ / "Renamed");
    EXPECT_EQ(collect(), (std::vector<Seen>{{4, "My.Music", true}, {5, "Renamed", true}}));
    writeFile(root_ / "Renamed" / "deep" / "y.jpg");
    // The watch follows the renamed folder, and new files carry the new name in their path.
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "Renamed/deep/y.jpg", false}}));

    // A folder with a full stop in its name is still known as a folder.
    fs::create_directories(root_ / "Old.Stuff");
    collect();
    fs::remove(root_ / "Old.Stuff");
    // The removal keeps isDirectory set although the name has a dot like a file extension.
    EXPECT_EQ(collect(), (std::vector<Seen>{{2, "Old.Stuff", true}}));
}

TEST_F(ChangeNotifierTest, FolderMovedOutIsRemovedAndNoLongerReports) {
    fs::path outside = root_ / "outside";
    fs::path watched = root_ / "watched";
    fs::create_directories(watched / "album");
    fs::create_directories(outside);
    ASSERT_GT(notifier_->addFolder(watched.string()), 0);

    fs::rename(watched / "album", outside / "album");
    // Moving a folder out of the watched tree reads as its removal.
    EXPECT_EQ(collect(), (std::vector<Seen>{{2, "album", true}}));
    writeFile(outside / "album" / "late.mp3");
    // Its watch is dropped, so a write in the moved folder produces nothing.
    EXPECT_TRUE(collect().empty());

    fs::rename(outside / "album", watched / "back");
    // Moving it back in is an add, and the next write shows it is watched again.
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "back", true}}));
    writeFile(watched / "back" / "new.mp3");
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "back/new.mp3", false}}));
}

TEST_F(ChangeNotifierTest, NestedWatchedFoldersEachGetTheChangeWithTheirOwnName) {
    fs::create_directories(root_ / "inner");
    int outer = notifier_->addFolder(root_.string());
    // A path with a trailing slash must still be accepted as a folder.
    int inner = notifier_->addFolder((root_ / "inner").string() + "/");
    ASSERT_GT(outer, 0);
    ASSERT_GT(inner, 0);
    writeFile(root_ / "inner" / "song.mp3");

    std::vector<std::pair<int, std::string>> seen;
    ChangeBatch batch;
    while (notifier_->wait(batch, 150ms))
        for (const auto& r : batch.records) seen.push_back({batch.folderId, r.name});
    // Both registrations report the same write, outer first with the path relative to root, then
    // inner relative to itself.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{outer, "inner/song.mp3"},
                                                              {inner, "song.mp3"}}));

    notifier_->removeFolder(inner);
    writeFile(root_ / "inner" / "two.mp3");
    // After removing the inner registration only the outer one still reports.
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, "inner/two.mp3", false}}));
    EXPECT_EQ(lastFolder_, outer);
}

TEST_F(ChangeNotifierTest, WatchLimitIsReportedAndTheOtherFoldersStillWork) {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    ChangeNotifier::setWatchLimitForTesting(2);  // the root and one subfolder
    ASSERT_GT(notifier_->addFolder(root_.string()), 0);
    auto problems = notifier_->takeProblems();
    // Limit 2 covers the root and one of a and b; which one is left out is not fixed, so the test
    // reads it from the problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].reason.find("limit"), std::string::npos);
    std::string unwatched = fs::path(problems[0].folder).filename();
    std::string watched = unwatched == "a" ? "b" : "a";

    writeFile(root_ / watched / "f.mp3");
    writeFile(root_ / unwatched / "g.mp3");
    EXPECT_EQ(collect(), (std::vector<Seen>{{1, watched + "/f.mp3", false}}));

    WatchProblem problem;
    // A missing folder gives id 0 and a reason through the optional out parameter.
    EXPECT_EQ(notifier_->addFolder((root_ / "missing").string(), &problem), 0);
    EXPECT_FALSE(problem.reason.empty());
}

TEST_F(ChangeNotifierTest, QueueOverflowIsABatchWithoutRecords) {
    int id = notifier_->addFolder(root_.string());
    // With the queue capped at 5, twenty new files overflow it.
    ChangeNotifier::setQueueLimitForTesting(5);
    for (int i = 0; i < 20; ++i) writeFile(root_ / ("f" + std::to_string(i)));
    ChangeBatch batch;
    ASSERT_TRUE(notifier_->wait(batch, 1000ms));
    // An overflow arrives as a batch with no records, still tagged with the folder id.
    EXPECT_TRUE(batch.overflow);
    EXPECT_TRUE(batch.records.empty());
    EXPECT_EQ(batch.folderId, id);
}

TEST_F(ChangeNotifierTest, WakeEndsAWaitAndCountsAsOnePacket) {
    ASSERT_GT(notifier_->addFolder(root_.string()), 0);
    notifier_->wake();
    ChangeBatch batch;
    bool woken = false;
    // The pending wake ends the wait even with a negative timeout; it returns false since no
    // change came, and sets woken.
    EXPECT_FALSE(notifier_->wait(batch, -1ms, &woken));
    EXPECT_TRUE(woken);
    // The first wait used up the wake, so this one times out with woken false.
    EXPECT_FALSE(notifier_->wait(batch, 50ms, &woken));
    EXPECT_FALSE(woken);
}

}  // namespace
