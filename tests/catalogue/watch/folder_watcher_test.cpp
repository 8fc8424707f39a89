#include "catalogue/watch/folder_watcher.h"

#include "catalogue/scan/scan_fixture.h"
#include "catalogue/scan/scan_jobs.h"
#include "platform/window_bus.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velloran::catalogue::scantest {
namespace {

using namespace std::chrono_literals;
using watch::AppliedChange;
using watch::FolderWatcher;

class CountingObserver : public watch::WatchObserver {
  public:
    void changeApplied(const AppliedChange& change, bool notified) override {
        std::lock_guard<std::mutex> lock(mutex);
        applied.push_back(change);
        if (notified) notices++;
    }
    void watchProblem(const std::string& folder, const std::string& reason) override {
        std::lock_guard<std::mutex> lock(mutex);
        problems.push_back(folder + ": " + reason);
    }
    void changesLost(const std::string& folder) override {
        std::lock_guard<std::mutex> lock(mutex);
        lost.push_back(folder);
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return applied.size();
    }
    std::mutex mutex;
    std::vector<AppliedChange> applied;
    std::vector<std::string> problems;
    std::vector<std::string> lost;
    int notices = 0;
};

class FolderWatcherTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        watch::WatchEnvironment env;
        env.sharedFolders = &list_;
        env.observer = &observer_;
        watcher_ = std::make_unique<FolderWatcher>(env);
    }
    void TearDown() override {
        watcher_.reset();
        ProgramFolderTest::TearDown();
    }

    // Shares media/ through the Add job, which starts the watcher at its end.
    void share() {
        scan::ScanJobs jobs({&list_, watcher_.get(), nullptr, nullptr, {}, {}});
        ASSERT_TRUE(jobs.runAdd(media(), "media"));
        ASSERT_TRUE(watcher_->running());
    }

    int published(const std::string& query, db::SqlParams params = {}) {
        return count(db::kPublishedCatalogue, query, std::move(params));
    }
    int filesNamed(const std::string& path) {
        return published("select count(*) from audio where Filename=?1", {path}) +
               published("select count(*) from video where Filename=?1", {path}) +
               published("select count(*) from image where Filename=?1", {path});
    }
    // Polls until `done` holds (the watcher works on its own thread).
    template <typename F>
    bool eventually(F done, std::chrono::milliseconds limit = 5s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }
    // No change applied for a while (for changes that must publish nothing).
    void settle() { std::this_thread::sleep_for(300ms); }

    scan::SharedFolderList list_;
    CountingObserver observer_;
    std::unique_ptr<FolderWatcher> watcher_;
};

TEST_F(FolderWatcherTest, FilesThatAppearVanishOrChangeTheirNameReachThePublishedCatalogue) {
    put("album/old.mp3", mp3File("Old Song", "Artist"));
    share();

    // A new file arrives with its tags; its folder's picture list is dropped.
    put("album/cover.jpg", "jpeg");
    put("album/new.mp3", mp3File("Brand New", "Someone", "Record", "Rock"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/new.mp3")) == 1; }));
    EXPECT_EQ(rows(db::kPublishedCatalogue, "select Title, Artist from audio where Filename=?1",
                   {media("album/new.mp3")}),
              (std::vector<std::vector<std::string>>{{"brand new", "someone"}}));

    // A removed file disappears; the rest of its folder is read afresh.
    fs::remove(media("album/old.mp3"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/old.mp3")) == 0; }));
    EXPECT_EQ(filesNamed(media("album/new.mp3")), 1);
    EXPECT_EQ(filesNamed(media("album/cover.jpg")), 1);

    // A renamed file ends with its new name only.
    fs::rename(media("album/new.mp3"), media("album/renamed.mp3"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/renamed.mp3")) == 1; }));
    EXPECT_EQ(filesNamed(media("album/new.mp3")), 0);
}

TEST_F(FolderWatcherTest, FoldersThatAppearVanishOrChangeTheirNameReachThePublishedCatalogue) {
    put("keep/a.jpg", "jpeg");
    share();

    // A folder arrives with files and a subfolder inside.
    fs::path staging = root_ + "/staging";
    writeBytes((staging / "Live.Set/song.mp3").string(), mp3File("Live"));
    writeBytes((staging / "Live.Set/Encore/pic.png").string(), "png");
    fs::rename(staging / "Live.Set", media("Live.Set"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("Live.Set/Encore/pic.png")) == 1; }));
    EXPECT_EQ(filesNamed(media("Live.Set/song.mp3")), 1);
    EXPECT_EQ(published("select count(*) from subfolder where ParentDir=?1 and SubFolderName=?2",
                        {media(), "Live.Set"}),
              1);
    EXPECT_EQ(published("select AudioType from subfolderisempty where SubfolderPath=?1",
                        {media("Live.Set/")}),
              1);

    // A renamed folder ends with the new name only.
    fs::rename(media("Live.Set"), media("Concert"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("Concert/Encore/pic.png")) == 1; }));
    EXPECT_TRUE(eventually([&] {
        return published("select count(*) from image where Filename like ?1",
                         {media("Live.Set/") + "%"}) == 0;
    }));

    // A removed folder (a full stop in its name, subfolders below) leaves no row.
    fs::rename(media("Concert"), media("My.Music"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("My.Music/song.mp3")) == 1; }));
    fs::remove_all(media("My.Music"));
    ASSERT_TRUE(eventually([&] {
        return published("select count(*) from audio where ParentDir like ?1",
                         {media("My.Music/") + "%"}) == 0 &&
               published("select count(*) from image where ParentDir like ?1",
                         {media("My.Music/") + "%"}) == 0 &&
               published(
                   "select count(*) from subfolder where ParentDir like ?1 or "
                   "SubFolderName='My.Music'",
                   {media("My.Music/") + "%"}) == 0;
    }));
    EXPECT_EQ(filesNamed(media("keep/a.jpg")), 1);
}

TEST_F(FolderWatcherTest, FilteredTypesAndContentChangesPublishNothing) {
    put("a.jpg", "jpeg");
    share();
    size_t before = observer_.count();
    put("list.sls", "x");
    put("pic.thumb", "x");
    put("pic.resize", "x");
    put("movie.rmp", "x");  // not in the scan type list
    put("notes.txt", "x");
    put("a.jpg", "rewritten");  // a content change
    settle();
    EXPECT_EQ(observer_.count(), before);
}

TEST_F(FolderWatcherTest, EachAppliedChangeSendsOneReloadToTheServer) {
    auto server = platform::WindowEndpoint::create("AV VararAderav", "VararAderavWindow");
    ASSERT_TRUE(server);
    share();
    for (int i = 0; i < 3; ++i) put("p" + std::to_string(i) + ".png", "png");
    ASSERT_TRUE(eventually([&] { return observer_.count() >= 3; }));
    int reloads = 0;
    ASSERT_TRUE(eventually([&] {
        server->dispatchPending([&](const platform::WindowMessage& m) {
            if (m.msg == 6667 && m.wParam == 0 && m.lParam == 0) reloads++;
            return 0;
        });
        return reloads >= 3;
    }));
    settle();
    server->dispatchPending([&](const platform::WindowMessage& m) {
        if (m.msg == 6667) reloads++;
        return 0;
    });
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(observer_.notices, 3);
}

TEST_F(FolderWatcherTest, WithoutAServerTheCatalogueIsStillPublished) {
    share();
    put("solo.png", "png");
    ASSERT_TRUE(eventually([&] { return filesNamed(media("solo.png")) == 1; }));
    EXPECT_EQ(observer_.notices, 0);
}

TEST_F(FolderWatcherTest, StopWaitsAndStartedFoldersAreListedOnce) {
    share();
    EXPECT_FALSE(watcher_->addFolder(media()));  // already watched
    EXPECT_FALSE(watcher_->addFolder(media("missing/")));
    watcher_->stop();
    EXPECT_FALSE(watcher_->running());
    put("while-stopped.png", "png");
    settle();
    EXPECT_EQ(filesNamed(media("while-stopped.png")), 0);
    watcher_->start();
    put("after.png", "png");
    ASSERT_TRUE(eventually([&] { return filesNamed(media("after.png")) == 1; }));
}

TEST_F(FolderWatcherTest, UnwatchableFoldersAndLostChangesAreReported) {
    put("one/a.png", "png");
    put("two/b.png", "png");
    platform::ChangeNotifier::setWatchLimitForTesting(2);  // the shared folder and one below
    share();
    platform::ChangeNotifier::setWatchLimitForTesting(-1);
    {
        std::lock_guard<std::mutex> lock(observer_.mutex);
        ASSERT_EQ(observer_.problems.size(), 1u);
        EXPECT_NE(observer_.problems[0].find("limit"), std::string::npos);
    }

    platform::ChangeNotifier::setQueueLimitForTesting(3);
    for (int i = 0; i < 10; ++i) put("burst" + std::to_string(i) + ".png", "png");
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(observer_.mutex);
        return observer_.lost.size() == 1 && observer_.lost[0] == media();
    }));
    platform::ChangeNotifier::setQueueLimitForTesting(-1);
}

}  // namespace
}  // namespace velloran::catalogue::scantest
