/*
 * Tests SharedFolderCore, which runs the page's commands as jobs and reports each result through a
 * Done callback, plus the error-list query. The `await` helper turns that callback into a blocking
 * result through a promise. RestoreObserver samples the static ScanJobs::busy() when the page is
 * re-enabled and when the job finishes. The refresh-all test keeps the single job slot taken with
 * a second ScanJobs whose observer blocks until it is released.
 */
#include "catalogue/db/error_list.h"
#include "catalogue/db/statements.h"
#include "catalogue/page/shared_folder_core.h"
#include "catalogue/scan/scan_fixture.h"

#include <condition_variable>
#include <future>
#include <mutex>

namespace velloran::catalogue::scantest {
namespace {

using page::CommandResult;
using namespace std::chrono_literals;

// Records whether a job's slot was free when the page was restored.
class RestoreObserver : public scan::ScanObserver {
  public:
    // Only re-enabling is sampled: the slot should already be free (0) when the buttons come back.
    void setButtonsEnabled(bool enabled) override {
        if (enabled) busyWhenEnabled = scan::ScanJobs::busy();
    }
    // Sets `finished` under the mutex so that waitFinished cannot miss the notification.
    void jobFinished() override {
        busyWhenFinished = scan::ScanJobs::busy();
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
    void scanProgress(const scan::ScanProgress& p) override { lastFiles = p.files; }
    // Gives up after 60 seconds and returns false, so a stuck job fails the test instead of
    // hanging it.
    bool waitFinished() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [this] { return finished; });
    }
    std::atomic<int> busyWhenEnabled{-1}, busyWhenFinished{-1};
    std::atomic<long> lastFiles{-1};
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

class SharedFolderCoreTest : public ProgramFolderTest {
  protected:
    std::unique_ptr<page::SharedFolderCore> makeCore(scan::ScanObserver* observer = nullptr) {
        page::SharedFolderCoreSetup setup;
        setup.observer = observer;
        setup.watcher = std::make_unique<scan::NoWatcher>();
        return std::make_unique<page::SharedFolderCore>(std::move(setup));
    }
    // The callback sets the promise; a result that does not arrive within 60 seconds fails the
    // expectation.
    static CommandResult await(std::function<void(page::SharedFolderCore::Done)> start) {
        std::promise<CommandResult> promise;
        start([&](CommandResult r) { promise.set_value(r); });
        auto future = promise.get_future();
        EXPECT_EQ(future.wait_for(60s), std::future_status::ready);
        return future.get();
    }
};

TEST_F(SharedFolderCoreTest, AJobFreesItsSlotBeforeThePageIsRestored) {
    for (int i = 0; i < 5; ++i) put("Music/t" + std::to_string(i) + ".wav");
    RestoreObserver observer;
    auto core = makeCore(&observer);
    EXPECT_EQ(await([&](auto done) { core->add(media("Music"), "Music", done); }),
              CommandResult::Started);
    ASSERT_TRUE(observer.waitFinished());
    EXPECT_EQ(observer.busyWhenEnabled.load(), 0);
    EXPECT_EQ(observer.busyWhenFinished.load(), 0);
    EXPECT_EQ(observer.lastFiles.load(), 5);  // the final counts reached the display
    core->jobs().wait();
    EXPECT_EQ(core->list().items(), std::vector<std::string>{media("Music/")});
}

TEST_F(SharedFolderCoreTest, DeletesRunOnTheWorkerAndReportBack) {
    put("A/a.wav");
    put("B/b.wav");
    auto core = makeCore();
    for (const char* f : {"A", "B"}) {
        // Each add is left to finish before the next one starts, so the second is not refused as
        // busy.
        ASSERT_EQ(await([&](auto done) { core->add(media(f), f, done); }), CommandResult::Started);
        core->jobs().wait();
    }
    EXPECT_EQ(await([&](auto done) { core->deleteSelected({media("A/")}, done); }),
              CommandResult::Done);
    EXPECT_EQ(core->list().items(), std::vector<std::string>{media("B/")});
    EXPECT_EQ(count(published(), "select count(*) from audio"), 1);
    EXPECT_EQ(await([&](auto done) { core->deleteAll(done); }), CommandResult::Done);
    EXPECT_TRUE(core->list().empty());
    EXPECT_EQ(count(published(), "select count(*) from audio"), 0);
    core->waitIdle();
    EXPECT_FALSE(core->busy());
}

TEST_F(SharedFolderCoreTest, RefreshAllRefusedAsBusyLeavesTheFlagAsItWas) {
    put("A/a.wav");
    scan::SharedFolderList list;
    list.append(media("A/"));
    scan::NoWatcher watcher;
    // Another job holds the slot.
    scan::ScanJobs running({&list, &watcher, nullptr, nullptr, {}, {}});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Blocks the job at the point where it disables the buttons, so the slot stays taken until
    // `release` is set.
    class Hold : public scan::ScanObserver {
      public:
        explicit Hold(std::shared_future<void> f) : f_(std::move(f)) {}
        void setButtonsEnabled(bool enabled) override {
            if (!enabled) f_.wait();
        }
        std::shared_future<void> f_;
    } hold(released);
    scan::ScanJobs blocked({&list, &watcher, &hold, nullptr, {}, {}});
    ASSERT_TRUE(blocked.startAdd(media("A/"), "A"));
    scan::RefreshAllFlag.store(0);
    // The slot is shared between ScanJobs objects: `running` is refused as Busy while `blocked`
    // holds it, and the refusal does not set RefreshAllFlag.
    EXPECT_EQ(page::refreshAll(running, list, watcher), CommandResult::Busy);
    EXPECT_EQ(scan::RefreshAllFlag.load(), 0);
    // Lets the held job go on and waits for it, so that it ends before the test's locals go.
    release.set_value();
    blocked.wait();
}

TEST_F(SharedFolderCoreTest, ErrorListOfOneFolderOrOfAll) {
    {
        db::SqliteDb db;
        ASSERT_EQ(db.openExisting(published()), 0);
        // Three errors, each given as the file, the message, the file's parent folder and /m/A/.
        for (const char* f : {"/m/A/x.mp3", "/m/A/sub/y.wma", "/m/AB/z.mp3"}) {
            std::string file = f;
            std::string parent = file.substr(0, file.rfind('/') + 1);
            ASSERT_EQ(db.execute("insert into errorinfo values (?1, ?2, ?3, ?4)",
                                 {file, "the tags could not be read", parent, "/m/A/"}),
                      0);
        }
    }
    // Only the two files under /m/A/ match. /m/AB/z.mp3 is left out even though its row also ends
    // in /m/A/, and the sub folder's y.wma comes first.
    auto a = db::listErrorInfo(published(), "/m/A/");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].filename, "/m/A/sub/y.wma");
    EXPECT_EQ(a[1].filename, "/m/A/x.mp3");
    EXPECT_EQ(a[1].message, "the tags could not be read");
    // An empty folder lists every error, and a file that cannot be opened gives an empty list.
    EXPECT_EQ(db::listErrorInfo(published(), "").size(), 3u);
    EXPECT_TRUE(db::listErrorInfo("missing.dll", "").empty());
}

}  // namespace
}  // namespace velloran::catalogue::scantest
