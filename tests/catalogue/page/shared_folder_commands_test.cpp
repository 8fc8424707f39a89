/*
 * Exercises the shared-folder page commands against a real program folder: the add rule as a plain
 * function, then adding, checking, deleting one or all folders, running page requests, refreshing,
 * page start-up and a rebuild after a changed folder table. Each fixture test shares folders
 * through `share` and then checks the published catalogue's tables, the shared-folder list and the
 * watcher handed to the commands. CountingWatcher takes the real watcher's place so the tests can
 * count its calls and see which folders it was given. CancelFlag and RefreshAllFlag are
 * process-wide, so a test that sets CancelFlag puts it back to 0.
 */
#include "catalogue/db/statements.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/page/catalogue_request.h"
#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/scan/scan_fixture.h"
#include "media/audio/id3_temporaries.h"

#include <fstream>

namespace velloran::catalogue::scantest {
namespace {

using page::CommandResult;
using Rows = std::vector<std::vector<std::string>>;

// Counts the watcher calls the commands make.
class CountingWatcher : public scan::WatcherControl {
  public:
    void stop() override { ++stops; }
    void start() override { ++starts; }
    // Always reports success, so any refusal a test sees comes from the command and not from the
    // watcher.
    bool addFolder(const std::string& path) override {
        watched.push_back(path);
        return true;
    }
    void removeFolder(const std::string& path) override { removed.push_back(path); }
    void clear() override { ++clears; }
    int stops = 0, starts = 0, clears = 0;
    std::vector<std::string> watched, removed;
};

// Each case gives a count of catalogued rows, the folder to add and the folders already listed;
// the rule is checked without touching any file or database.
TEST(AddRule, AcceptsAndRefuses) {
    const std::string music = "/m/Music/", rock = "/m/Music/Rock/", other = "/m/Other/";
    struct Case {
        int count;
        std::string folder;
        std::vector<std::string> listed;
        bool accepted;
    } cases[] = {
        {0, music, {}, true},              // nothing shared yet
        {0, music, {music}, false},        // already shared
        {0, rock, {music}, true},          // inside a shared folder, no catalogued media
        {5, rock, {music}, false},         // inside a shared folder with catalogued media
        {5, music, {rock}, true},          // contains a shared folder
        {5, music, {music, rock}, false},  // contains one, but is shared itself
        {5, music, {}, true},              // rows (the playlist folder) but no list
        {3, other, {music}, false},        // rows of its own while others are shared
        {0, "/m/Mus/", {music}, true},     // a prefix of a name is not a parent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page::addRuleAccepts(c.count, c.folder, c.listed), c.accepted)
            << c.folder << " count " << c.count;
    }
}

class PageCommandsTest : public ProgramFolderTest {
  protected:
    // The add has to come back as Started. The tests read the catalogue straight after this
    // returns and expect the scanned rows to be there.
    void share(const std::string& relative, const std::string& name) {
        scan::ScanJobs jobs({&list_, &watcher_, nullptr, nullptr, {}, {}});
        ASSERT_EQ(page::addFolder(jobs, list_, watcher_, media(relative), name, true),
                  CommandResult::Started);
    }
    // Pairs each audio file with the shared root it was filed under, ordered by filename so the
    // expected rows are fixed.
    Rows audio(const std::string& file) {
        return rows(file, "select Filename, SharedRoot from audio order by Filename");
    }
    scan::SharedFolderList list_;
    CountingWatcher watcher_;
};

TEST_F(PageCommandsTest, AddCheckOnTheCatalogue) {
    put("Music/Rock/a.wav");
    put("Music/Empty/notes.txt");
    share("Music", "Music");
    scan::ScanJobs jobs({&list_, &watcher_, nullptr, nullptr, {}, {}});
    // Refused: Rock lies inside the shared Music and already holds the catalogued a.wav.
    EXPECT_EQ(page::addFolder(jobs, list_, watcher_, media("Music/Rock"), "Rock", true),
              CommandResult::Refused);
    // Refused as already shared. The list holds media("Music/") for the earlier media("Music"), so
    // the trailing slash makes no difference.
    EXPECT_EQ(page::addFolder(jobs, list_, watcher_, media("Music/"), "Music", true),
              CommandResult::Refused);
    // Empty holds only a text file, so nothing is catalogued under it and the check passes.
    EXPECT_TRUE(page::checkAddFolder(media("Music/Empty"), list_.items()));
    // The media root contains the shared Music folder, which the add rule accepts.
    EXPECT_TRUE(page::checkAddFolder(media(), list_.items()));
    // Neither refused add reached the watcher; only the first share is watched.
    EXPECT_EQ(watcher_.watched, (std::vector<std::string>{media("Music/")}));
}

TEST_F(PageCommandsTest, DeleteInsideASharedFolderKeepsItsFilesUnderTheAncestor) {
    put("Music/Rock/r.wav");
    put("Music/m.wav");
    share("Music/Rock", "Rock");
    share("Music", "Music");
    // Rock was shared first and lies inside Music, so deleting it leaves Music's list entry and
    // rows in place.
    ASSERT_EQ(page::deleteSelected(list_, watcher_, {media("Music/Rock/")}), CommandResult::Done);
    EXPECT_EQ(list_.items(), (std::vector<std::string>{media("Music/")}));
    EXPECT_EQ(watcher_.removed, (std::vector<std::string>{media("Music/Rock/")}));
    // r.wav stays in the catalogue under its old root Music/Rock/, even though that folder is no
    // longer shared.
    EXPECT_EQ(audio(published()), (Rows{{media("Music/Rock/r.wav"), media("Music/Rock/")},
                                        {media("Music/m.wav"), media("Music/")}}));
    EXPECT_EQ(rows(published(), "select FullPath from sharedfolder"), (Rows{{media("Music/")}}));
    EXPECT_EQ(count(published(), "select count(*) from subfolderisempty where SharedRoot = ?1",
                    {media("Music/Rock/")}),
              0);
    // The delete published its result: the working copy and the published file match byte for
    // byte.
    EXPECT_EQ(readBytes(working()), readBytes(published()));
}

TEST_F(PageCommandsTest, DeleteOfAFolderContainingSharedFoldersKeepsTheirs) {
    put("Music/Rock/r.wav");
    put("Music/m.wav");
    put("Music/Jazz/j.wav");
    share("Music/Rock", "Rock");
    share("Music", "Music");
    ASSERT_EQ(page::deleteSelected(list_, watcher_, {media("Music/")}), CommandResult::Done);
    // Deleting Music drops m.wav and Jazz's j.wav but keeps r.wav, which belongs to the
    // still-shared Rock.
    EXPECT_EQ(audio(published()), (Rows{{media("Music/Rock/r.wav"), media("Music/Rock/")}}));
    EXPECT_EQ(rows(published(), "select FullPath from sharedfolder"),
              (Rows{{media("Music/Rock/")}}));
    EXPECT_EQ(count(published(), "select count(*) from subfolder"), 0);
}

TEST_F(PageCommandsTest, DeleteOfAPlainFolderAndDeleteAll) {
    put("A/a.wav");
    put("A/sub/s.wav");
    put("Ab/b.wav");
    share("A", "A");
    share("Ab", "Ab");
    ASSERT_EQ(page::deleteSelected(list_, watcher_, {media("A/")}), CommandResult::Done);
    // a.wav and sub/s.wav go, but Ab/b.wav stays, because A/ is matched as a folder and not as a
    // text prefix of Ab/.
    EXPECT_EQ(audio(published()), (Rows{{media("Ab/b.wav"), media("Ab/")}}));
    EXPECT_EQ(count(published(), "select count(*) from subfolder"), 0);

    // Delete-all clears the watcher once and empties each of the six catalogue tables.
    ASSERT_EQ(page::deleteAll(list_, watcher_), CommandResult::Done);
    EXPECT_TRUE(list_.empty());
    EXPECT_EQ(watcher_.clears, 1);
    for (const char* table :
         {"audio", "video", "image", "sharedfolder", "subfolder", "subfolderisempty"}) {
        EXPECT_EQ(count(published(), std::string("select count(*) from ") + table), 0) << table;
    }
}

TEST_F(PageCommandsTest, DeleteIgnoresALeftOverCancelFlag) {
    put("A/a.wav");
    share("A", "A");
    // Acts as if an earlier scan had been cancelled and the flag never reset. The delete must
    // still run fully, and the flag is set back to 0 for later tests.
    scan::CancelFlag.store(1);
    ASSERT_EQ(page::deleteSelected(list_, watcher_, {media("A/")}), CommandResult::Done);
    EXPECT_EQ(count(published(), "select count(*) from audio"), 0);
    scan::CancelFlag.store(0);
}

TEST_F(PageCommandsTest, ADeleteWhosePublishFailsSaysSo) {
    put("A/a.wav");
    share("A", "A");
    // The published file cannot be replaced: a folder stands in its place.
    std::filesystem::remove(published());
    std::filesystem::create_directories(published() + "/held");
    // Both commands report the failed publish instead of Done, and neither removes the folder
    // standing in the way.
    EXPECT_EQ(page::deleteSelected(list_, watcher_, {media("A/")}), CommandResult::Failed);
    EXPECT_EQ(page::deleteAll(list_, watcher_), CommandResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(published() + "/held"));
}

TEST_F(PageCommandsTest, RequestsRunAsThePagesCommands) {
    put("A/a.wav");
    put("B/b.wav");
    scan::ScanJobs jobs({&list_, &watcher_, nullptr, nullptr, {}, {}});
    page::PageParts parts{jobs, list_, watcher_, nullptr};
    // The request waits for the add, so it reports Done with its counts (one file, one audio)
    // rather than Started.
    page::CatalogueOutcome added =
        page::runCatalogueRequest(parts, {page::RequestKind::Add, {media("A")}, "A"}, nullptr);
    EXPECT_EQ(added.status, page::RequestStatus::Done);
    EXPECT_EQ(added.files, 1);
    EXPECT_EQ(added.audio, 1);
    // The same folder again, written with a trailing slash, is refused.
    EXPECT_EQ(
        page::runCatalogueRequest(parts, {page::RequestKind::Add, {media("A/")}, "A"}, nullptr)
            .status,
        page::RequestStatus::Refused);
    // Only shared folders are refreshed or deleted; nothing is done then.
    for (page::RequestKind kind : {page::RequestKind::Refresh, page::RequestKind::Delete}) {
        // A/ is shared but B is not. The whole request is turned down, naming B with the slash
        // added, and A stays listed.
        page::CatalogueOutcome o =
            page::runCatalogueRequest(parts, {kind, {media("A/"), media("B")}, {}}, nullptr);
        EXPECT_EQ(o.status, page::RequestStatus::NotShared);
        EXPECT_EQ(o.folder, media("B/"));
    }
    EXPECT_EQ(list_.items(), std::vector<std::string>{media("A/")});
    // A cancelled request does nothing.
    EXPECT_EQ(page::runCatalogueRequest(parts, {page::RequestKind::DeleteAll, {}, {}}, nullptr,
                                        [] { return true; })
                  .status,
              page::RequestStatus::Cancelled);
    // The cancelled delete-all left A/ in place, so this delete still finds it and reports it as
    // deleted.
    page::CatalogueOutcome deleted =
        page::runCatalogueRequest(parts, {page::RequestKind::Delete, {media("A")}, {}}, nullptr);
    EXPECT_EQ(deleted.status, page::RequestStatus::Done);
    EXPECT_EQ(deleted.deleted, std::vector<std::string>{media("A/")});
    EXPECT_EQ(count(published(), "select count(*) from audio"), 0);
    // With the list now empty, refresh-all has nothing to do.
    EXPECT_EQ(
        page::runCatalogueRequest(parts, {page::RequestKind::RefreshAll, {}, {}}, nullptr).status,
        page::RequestStatus::Nothing);
}

TEST_F(PageCommandsTest, RefreshNeedsASelectionOrAList) {
    scan::ScanJobs jobs({&list_, &watcher_, nullptr, nullptr, {}, {}});
    // Neither a selection nor a shared folder is present.
    EXPECT_EQ(page::refresh(jobs, list_, watcher_, {}, true), CommandResult::Nothing);
    scan::RefreshAllFlag.store(1);
    // Even with refresh-all asked for through the flag, the result is Nothing, the flag is cleared
    // and the watcher is never stopped.
    EXPECT_EQ(page::refresh(jobs, list_, watcher_, {}, true), CommandResult::Nothing);
    EXPECT_EQ(scan::RefreshAllFlag.load(), 0);
    EXPECT_EQ(watcher_.stops, 0);
}

TEST_F(PageCommandsTest, InitialiseReadsTheFoldersAndStartsTheWatcherOrTheUpgrade) {
    put("A/a.wav");
    share("A", "A");
    // The working copy differs from the published file until the page starts.
    ASSERT_EQ(db::clearWorkingCatalogue(), 0);
    // A tag write killed last time: its copy of the song and its record.
    const std::string leftOver = media("A/.a.wav.Ab12Cd.velloran-tag");
    std::ofstream(leftOver) << "a copy as large as the song";
    fs::create_directories(media::tagWriteRecordFolder());
    std::ofstream(media::tagWriteRecordFolder() + "/Ab12Cd.pending") << leftOver;
    scan::SharedFolderList list;
    CountingWatcher watcher;
    scan::ScanJobs jobs({&list, &watcher, nullptr, nullptr, {}, {}});
    // Start-up removes the left-over copy named in the record and makes the working copy equal the
    // published file again. It then reads the list, watches A/ and starts the watcher once.
    page::InitialiseResult r = page::initialisePage(jobs, list, watcher);
    EXPECT_EQ(r.tagTemporariesRemoved, 1);
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_FALSE(r.upgradeStarted);
    EXPECT_FALSE(r.subfolderTableCreated);
    EXPECT_EQ(readBytes(working()), readBytes(published()));
    EXPECT_EQ(list.items(), (std::vector<std::string>{media("A/")}));
    EXPECT_EQ(watcher.watched, (std::vector<std::string>{media("A/")}));
    EXPECT_EQ(watcher.starts, 1);

    // An old catalogue starts the upgrade instead of the watcher.
    put("Old/o.wav");
    // A legacy catalogue naming Old as a shared folder makes start-up begin the upgrade.
    ASSERT_TRUE(db::createEmptyCatalogue(db::kLegacyCatalogue));
    {
        db::SqliteDb old;
        ASSERT_EQ(old.open(db::kLegacyCatalogue), 0);
        db::insertSharedFolder(old, "Old", media("Old/"));
    }
    scan::SharedFolderList list2;
    CountingWatcher watcher2;
    scan::ScanJobs jobs2({&list2, &watcher2, nullptr, nullptr, {}, {}});
    // The upgrade runs as a job. Once it finishes, the legacy file is gone and Old/ comes after A/
    // in the list.
    r = page::initialisePage(jobs2, list2, watcher2);
    EXPECT_TRUE(r.upgradeStarted);
    jobs2.wait();
    EXPECT_FALSE(fs::exists(db::kLegacyCatalogue));
    EXPECT_EQ(list2.items(), (std::vector<std::string>{media("A/"), media("Old/")}));
    EXPECT_EQ(watcher2.starts, 1);  // at the end of the upgrade
}

TEST_F(PageCommandsTest, ChangedFolderTableIsRebuiltByAFullRescan) {
    put("A/a.wav");
    share("A", "A");
    {
        db::SqliteDb w;
        ASSERT_EQ(w.open(db::kPublishedCatalogue), 0);
        // Gives the published table a definition other than the exact text, which start-up drops
        // and re-creates empty.
        w.execute("DROP TABLE subfolderisempty");
        w.execute(
            "CREATE TABLE subfolderisempty(SharedRoot, SubfolderPath, VideoType, "
            "AudioType, ImageType)");
    }
    scan::SharedFolderList list;
    CountingWatcher watcher;
    scan::ScanJobs jobs({&list, &watcher, nullptr, nullptr, {}, {}});
    page::InitialiseResult r = page::initialisePage(jobs, list, watcher);
    ASSERT_TRUE(r.subfolderTableCreated);
    // A full rescan refills the re-created table, and the row for A/ comes back with AudioType 1.
    EXPECT_EQ(page::rebuildCatalogue(jobs, list, watcher, true), CommandResult::Started);
    EXPECT_EQ(rows(published(), "select SubfolderPath, AudioType from subfolderisempty"),
              (Rows{{media("A/"), "1"}}));
    // The definition now matches exactly, so the check keeps the table.
    EXPECT_EQ(db::ensureSubfolderIsEmpty(), 1);
}

}  // namespace
}  // namespace velloran::catalogue::scantest
