/*
 * Exercises the Add, Refresh and Upgrade jobs of ScanJobs against the fixture's media folder. Each
 * test checks the published catalogue, the working copy beside it, the shared-folder list and the
 * process-wide flags a job sets and clears. RecordingObserver stands in for the page: it turns
 * each call into a string in events and counts catalogued files. From inside fileCatalogued it can
 * also raise CancelFlag or park the job's thread until the test lets it go. ScanJobsTest gives
 * every job a JobContext holding its own SharedFolderList, so tests can read back which folders a
 * job registered. Several tests set a global flag such as RefreshAllFlag before a run and then
 * check that the job put it back to zero.
 */
#include "app/process_flags.h"
#include "catalogue/db/statements.h"
#include "catalogue/scan/folder_rows.h"
#include "catalogue/scan/legacy_catalogue.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scan_fixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velloran::catalogue::scantest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Records what a job shows, and can cancel or hold the job at a file.
class RecordingObserver : public scan::ScanObserver {
  public:
    void setButtonsEnabled(bool enabled) override {
        events.push_back(enabled ? "buttons on" : "buttons off");
    }
    void setCancelVisible(bool visible) override {
        events.push_back(visible ? "cancel shown" : "cancel hidden");
    }
    void setStatusText(const std::string& text) override { events.push_back(text); }
    void showServerStatus() override { events.push_back("server status"); }
    void setUpgradeDialogOpen(bool open) override {
        events.push_back(open ? "dialog open" : "dialog closed");
    }
    void upgradeNotice(const std::string& text) override { events.push_back("notice: " + text); }
    void showUpgradeFinished() override { events.push_back("finished box"); }
    void sharedFoldersUnreachable(const std::vector<std::string>& folders) override {
        unreachable = folders;
    }
    // Runs once per catalogued file. files is raised before the checks, so it is 1 on the first
    // call and a cancelAt of 0 never matches; with cancelAt 3 the third file sets CancelFlag, and
    // the job must notice it on its own.
    void fileCatalogued(scan::FileKind, const std::string&) override {
        ++files;
        if (cancelAt && files == cancelAt) scan::CancelFlag.store(1);
        // The hold must run on a thread other than the test's. It announces held under the mutex,
        // then blocks until the test sets released and notifies; OneJobAtATime uses this to keep a
        // job running while it probes busy().
        if (holdAtFirstFile && files == 1) {
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
        // Snapshots the global state while a file is being catalogued, that is mid-job, so tests
        // can compare it with the values left once the job ends; both stay -1 if no file is ever
        // catalogued.
        scanStateSeen = scan::ScanState.load();
        idleSeen = app::CatalogueIdle.load();
    }

    // One entry per page call, in call order; FrameShowsAndRestoresThePage compares the whole
    // sequence, so an extra or reordered call fails it.
    std::vector<std::string> events;
    std::vector<std::string> unreachable;
    int files = 0;
    int cancelAt = 0;
    int scanStateSeen = -1;
    int idleSeen = -1;
    bool holdAtFirstFile = false;
    // Guards held and released, which are shared between the job's thread and the test thread;
    // changed is signalled in both directions.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
};

class ScanJobsTest : public ProgramFolderTest {
  protected:
    // Leaves the other members null or empty. Every call points at the same list_, so jobs created
    // one after another see the folders that earlier jobs registered.
    scan::JobContext context(scan::ScanObserver* observer = nullptr) {
        return {&list_, nullptr, observer, nullptr, {}, {}};
    }
    scan::SharedFolderList list_;
};

TEST_F(ScanJobsTest, FrameShowsAndRestoresThePage) {
    put("a.wav");
    RecordingObserver observer;
    scan::ScanJobs jobs(context(&observer));
    ASSERT_TRUE(jobs.runAdd(media(), "Media"));
    // These are the values seen from inside the job: ScanState was kScanAdding and CatalogueIdle
    // 0, while the next two lines show both restored once runAdd returns.
    EXPECT_EQ(observer.scanStateSeen, scan::kScanAdding);
    EXPECT_EQ(observer.idleSeen, 0);
    EXPECT_EQ(scan::ScanState.load(), scan::kScanIdle);
    EXPECT_EQ(app::CatalogueIdle.load(), 1);
    // The frame shows cancel and turns buttons off before the status text, then undoes both in
    // reverse order and ends with the server status.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"cancel shown", "buttons off", "Updating DATABASE",
                                        "buttons on", "cancel hidden", "server status"}));
    // After a successful add the working copy and the published file hold the same bytes.
    EXPECT_EQ(readBytes(working()), readBytes(published()));
}

TEST_F(ScanJobsTest, CancelledRefreshLeavesTheWorkingCopyEqualToThePublishedFile) {
    for (int i = 0; i < 20; ++i) put("f" + std::to_string(i) + ".wav");
    scan::ScanJobs first(context());
    // Twenty files are added and published first, so the cancelled refresh has a known published
    // state to be compared with.
    ASSERT_TRUE(first.runAdd(media(), "Media"));
    std::string before = readBytes(published());
    for (int i = 0; i < 5; ++i) put("new" + std::to_string(i) + ".jpg");

    RecordingObserver observer;
    observer.cancelAt = 3;
    scan::ScanJobs jobs(context(&observer));
    // The refresh still returns true; the cancel at the third file is read from lastSummary, and
    // CancelFlag must be back at 0 for the next job.
    ASSERT_TRUE(jobs.runRefresh({media()}));
    EXPECT_TRUE(jobs.lastSummary().cancelled);
    EXPECT_EQ(scan::CancelFlag.load(), 0);
    // Nothing of the partial refresh survives: both files match the bytes the first job published,
    // and none of the five new .jpg files reached the image table.
    EXPECT_EQ(readBytes(working()), readBytes(published()));
    EXPECT_EQ(readBytes(published()), before);
    EXPECT_EQ(count(published(), "select count(*) from image"), 0);
}

TEST_F(ScanJobsTest, RefreshAllClearsAndRescansWithThePlaylistFolder) {
    put("Music/a.wav");
    put("Music/gone.wav");
    put("Photos/p.png");
    scan::ScanJobs jobs(context());
    ASSERT_TRUE(jobs.runAdd(media("Music"), "My Music"));
    ASSERT_TRUE(jobs.runAdd(media("Photos"), "Photos"));
    fs::remove(media("Music/gone.wav"));
    writeBytes(app::PlaylistDumpFolder() + "/party.m3u", "a.wav\n");

    // With RefreshAllFlag at 1, an empty folder list means every registered folder plus the
    // playlist dump folder, and the job clears the flag.
    scan::RefreshAllFlag.store(1);
    ASSERT_TRUE(jobs.runRefresh({}));
    EXPECT_EQ(scan::RefreshAllFlag.load(), 0);
    std::string playlists = app::PlaylistDumpFolder() + "/";
    // gone.wav, removed from disk, drops out, and party.m3u is catalogued with the playlist folder
    // as its SharedRoot.
    EXPECT_EQ(
        rows(published(), "select Filename, SharedRoot from audio order by Filename"),
        (Rows{{media("Music/a.wav"), media("Music/")}, {playlists + "party.m3u", playlists}}));
    // Refreshed folders are registered under their last component; the
    // playlist folder is not registered at all.
    EXPECT_EQ(rows(published(), "select PathName, FullPath from sharedfolder order by FullPath"),
              (Rows{{"Music", media("Music/")}, {"Photos", media("Photos/")}}));
    // Photos was rescanned too and keeps its one image.
    EXPECT_EQ(count(published(), "select count(*) from image"), 1);
}

TEST_F(ScanJobsTest, AFolderThatCannotBeReadKeepsItsRowsAndIsReported) {
    put("Music/a.wav");
    put("Disk/b.wav");
    put("Disk/c.jpg");
    put("Disk/Sub/d.avi");
    scan::ScanJobs jobs(context());
    ASSERT_TRUE(jobs.runAdd(media("Music"), "Music"));
    ASSERT_TRUE(jobs.runAdd(media("Disk"), "Disk"));
    // The disk is not mounted: its folder is gone, or cannot be listed.
    fs::rename(media("Disk"), media("Elsewhere"));
    put("Music/new.wav");
    // Both kinds of refresh, everything first and then Disk/ alone, must treat the missing folder
    // the same way; since the everything pass comes first, it is the one that picks up
    // Music/new.wav.
    for (bool all : {true, false}) {
        RecordingObserver observer;
        scan::ScanJobs refresh(context(&observer));
        scan::RefreshAllFlag.store(all ? 1 : 0);
        ASSERT_TRUE(refresh.runRefresh({media("Disk/")}));
        // The missing folder is reported under the path it was registered with, both in the
        // summary and to the observer.
        EXPECT_EQ(refresh.lastSummary().unreachable, std::vector<std::string>{media("Disk/")});
        EXPECT_EQ(observer.unreachable, std::vector<std::string>{media("Disk/")});
        // Disk's earlier rows survive, one each: b.wav in audio, d.avi in video and the Sub row in
        // subfolder.
        EXPECT_EQ(count(published(), "select count(*) from audio where Filename like ?1",
                        {media("Disk/") + "%"}),
                  1);
        EXPECT_EQ(count(published(), "select count(*) from video"), 1) << all;
        EXPECT_EQ(count(published(), "select count(*) from subfolder where ParentDir = ?1",
                        {media("Disk/")}),
                  1);
        // Disk stays registered alongside Music.
        EXPECT_EQ(rows(published(), "select PathName from sharedfolder order by FullPath"),
                  (Rows{{"Disk"}, {"Music"}}));
    }
    // The refresh of everything still took the other folder's news.
    EXPECT_EQ(count(published(), "select count(*) from audio where Filename = ?1",
                    {media("Music/new.wav")}),
              1);
    // Back again: a refresh reads it as usual and says nothing.
    fs::rename(media("Elsewhere"), media("Disk"));
    scan::RefreshAllFlag.store(1);
    ASSERT_TRUE(jobs.runRefresh({}));
    EXPECT_TRUE(jobs.lastSummary().unreachable.empty());
    // Three audio rows: Music/a.wav, Music/new.wav and the restored Disk/b.wav.
    EXPECT_EQ(count(published(), "select count(*) from audio"), 3);
}

TEST_F(ScanJobsTest, RefreshSelectedKeepsTheOtherFolders) {
    put("A/a.wav");
    put("B/b.wav");
    scan::ScanJobs jobs(context());
    ASSERT_TRUE(jobs.runAdd(media("A"), "A"));
    ASSERT_TRUE(jobs.runAdd(media("B"), "B"));
    put("A/a2.wav");
    fs::remove(media("B/b.wav"));
    // Only A/ is walked, so a2.wav is added, while b.wav keeps its row although it is gone from
    // disk, because B was not refreshed.
    ASSERT_TRUE(jobs.runRefresh({media("A/")}));
    EXPECT_EQ(rows(published(), "select Filename from audio order by Filename"),
              (Rows{{media("A/a.wav")}, {media("A/a2.wav")}, {media("B/b.wav")}}));
}

TEST_F(ScanJobsTest, RefreshOfAFolderKeepsTheSharedFoldersInsideIt) {
    put("Music/m.wav");
    put("Music/Rock/r.wav");
    scan::ScanJobs jobs(context());
    // Rock is registered before its parent, so the rows under Music stop at the Rock boundary.
    ASSERT_TRUE(jobs.runAdd(media("Music/Rock"), "My Rock"));
    ASSERT_TRUE(jobs.runAdd(media("Music"), "Music"));
    ASSERT_TRUE(jobs.runRefresh({media("Music/")}));
    // After Music is refreshed, r.wav still belongs to Music/Rock/, and the nested folder keeps
    // its name My Rock.
    EXPECT_EQ(rows(published(), "select Filename, SharedRoot from audio order by Filename"),
              (Rows{{media("Music/Rock/r.wav"), media("Music/Rock/")},
                    {media("Music/m.wav"), media("Music/")}}));
    EXPECT_EQ(rows(published(), "select PathName from sharedfolder order by FullPath"),
              (Rows{{"Music"}, {"My Rock"}}));
    // foldersToRewalk keeps the registered folders at or below a selected one, in list order.
    // Music matches Music/ and Music/Rock/; Musical/ shares the letters but not the path, and
    // Other/ is unrelated.
    EXPECT_EQ(scan::foldersToRewalk({media("Music")}, {media("Other/"), media("Music/Rock/"),
                                                       media("Music/"), media("Musical/")}),
              (std::vector<std::string>{media("Music/Rock/"), media("Music/")}));
}

TEST_F(ScanJobsTest, UpgradeRegistersTheOldFoldersAndDeletesTheOldFiles) {
    put("Old/a.wav");
    // Builds an old-format catalogue holding one shared folder named Old Songs, inside its own
    // scope so the connection is gone before runUpgrade.
    ASSERT_TRUE(db::createEmptyCatalogue(db::kLegacyCatalogue));
    {
        db::SqliteDb old;
        ASSERT_EQ(old.open(db::kLegacyCatalogue), 0);
        ASSERT_EQ(db::insertSharedFolder(old, "Old Songs", media("Old/")), 0);
    }
    writeBytes(db::kLegacyWorkingCatalogue, "old working copy");
    RecordingObserver observer;
    scan::ScanJobs jobs(context(&observer));
    // The upgrade registers the old folder in list_ and in the catalogue under its old name, and
    // scans it into one audio row. It also deletes both old files and leaves UpgradeBusy at 0.
    ASSERT_TRUE(jobs.runUpgrade());
    EXPECT_FALSE(fs::exists(db::kLegacyCatalogue));
    EXPECT_FALSE(fs::exists(db::kLegacyWorkingCatalogue));
    EXPECT_EQ(app::UpgradeBusy.load(), 0);
    EXPECT_EQ(list_.items(), (std::vector<std::string>{media("Old/")}));
    EXPECT_EQ(rows(published(), "select PathName, FullPath from sharedfolder"),
              (Rows{{"Old Songs", media("Old/")}}));
    EXPECT_EQ(count(published(), "select count(*) from audio"), 1);
    // The events open with cancel shown, include the dialog opening and end with the finished box.
    EXPECT_EQ(observer.events.front(), "cancel shown");
    EXPECT_NE(std::find(observer.events.begin(), observer.events.end(), "dialog open"),
              observer.events.end());
    EXPECT_EQ(observer.events.back(), "finished box");
}

TEST_F(ScanJobsTest, AnUnreadableOldCatalogueIsKeptAndToldOnceNotRetried) {
    // An earlier release's file in a format SQLite 3 does not read.
    const std::string oldBytes =
        "** This file contains an SQLite 2.1 database **" + std::string(2000, '\x01');
    writeBytes(db::kLegacyCatalogue, oldBytes);
    writeBytes(db::kLegacyWorkingCatalogue, "old working copy");
    // Before the upgrade, the unreadable file still counts as waiting.
    ASSERT_TRUE(scan::legacyCatalogueWaiting());
    RecordingObserver observer;
    scan::ScanJobs jobs(context(&observer));
    // runUpgrade succeeds without touching either old file and delivers the notice just before the
    // finished box.
    ASSERT_TRUE(jobs.runUpgrade());
    EXPECT_EQ(readBytes(db::kLegacyCatalogue), oldBytes);
    EXPECT_EQ(readBytes(db::kLegacyWorkingCatalogue), "old working copy");
    EXPECT_EQ(jobs.lastSummary().notice, scan::kLegacyUnreadableNotice);
    ASSERT_GE(observer.events.size(), 2u);
    EXPECT_EQ(observer.events.back(), "finished box");
    EXPECT_EQ(observer.events[observer.events.size() - 2],
              std::string("notice: ") + scan::kLegacyUnreadableNotice);
    EXPECT_EQ(app::UpgradeBusy.load(), 0);
    // The next starts leave this copy alone...
    EXPECT_FALSE(scan::legacyCatalogueWaiting());
    // ...until it changes (a readable copy put back, say).
    fs::remove(db::kLegacyCatalogue);
    put("Old/a.wav");
    ASSERT_TRUE(db::createEmptyCatalogue(db::kLegacyCatalogue));
    {
        db::SqliteDb old;
        ASSERT_EQ(old.open(db::kLegacyCatalogue), 0);
        ASSERT_EQ(db::insertSharedFolder(old, "Old Songs", media("Old/")), 0);
    }
    // The replaced file counts as waiting again; this time the upgrade goes through and also
    // removes the kLegacyUnreadableMark file.
    EXPECT_TRUE(scan::legacyCatalogueWaiting());
    ASSERT_TRUE(jobs.runUpgrade());
    EXPECT_TRUE(jobs.lastSummary().notice.empty());
    EXPECT_FALSE(fs::exists(db::kLegacyCatalogue));
    EXPECT_FALSE(fs::exists(db::kLegacyWorkingCatalogue));
    EXPECT_FALSE(fs::exists(scan::kLegacyUnreadableMark));
    EXPECT_EQ(list_.items(), (std::vector<std::string>{media("Old/")}));
}

TEST_F(ScanJobsTest, OneJobAtATime) {
    put("a.wav");
    RecordingObserver observer;
    observer.holdAtFirstFile = true;
    scan::ScanJobs jobs(context(&observer));
    // startAdd returns at once with the job on another thread, and the observer parks that thread
    // at the first file.
    ASSERT_TRUE(jobs.startAdd(media(), "Media"));
    {
        std::unique_lock lock(observer.mutex);
        // The wait is bounded, so a job that never reaches its first file fails the test instead
        // of hanging it.
        ASSERT_TRUE(observer.changed.wait_for(lock, std::chrono::seconds(10),
                                              [&] { return observer.held; }));
    }
    // busy() is static and reports the job of any instance; the second instance is refused both
    // the asynchronous and the blocking start.
    EXPECT_TRUE(scan::ScanJobs::busy());
    scan::ScanJobs other(context());
    EXPECT_FALSE(other.startRefresh({media()}));
    EXPECT_FALSE(other.runAdd(media(), "Again"));
    {
        // released is set under the mutex, and the notify comes after unlocking; wait() then joins
        // the job.
        std::lock_guard lock(observer.mutex);
        observer.released = true;
    }
    observer.changed.notify_all();
    jobs.wait();
    EXPECT_FALSE(scan::ScanJobs::busy());
    // One audio row: the refused calls added nothing.
    EXPECT_EQ(count(published(), "select count(*) from audio"), 1);
}

}  // namespace
}  // namespace velloran::catalogue::scantest
