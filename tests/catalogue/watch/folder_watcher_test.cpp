/*
 * Tests the folder watcher against the real file system. ChangeSet merging and its saved form are
 * checked on their own. FolderWatcherTest cases add, remove, rename, link or rewrite files and
 * folders after share() has started the watcher. They then poll with eventually until the
 * published catalogue matches a fresh scan, or until a counted effect appears. RecordingObserver
 * collects applied changes, bursts, notices, problems and lost queues, which are compared with the
 * watcher's own counters. Tests that lower ChangeNotifier's watch or queue limits set them back to
 * -1 before the end.
 */
#include "catalogue/watch/folder_watcher.h"

#include "catalogue/watch/change_set.h"
#include "catalogue/watch/watch_fixture.h"
#include "media/audio/id3_writer.h"
#include "platform/window_bus.h"

#include <atomic>
#include <thread>

namespace velloran::catalogue::scantest {
namespace {

using FolderWatcherTest = WatcherTest;

// add takes a folder prefix and a record with a relative path and a folder flag. The expected work
// list is ordered by path, with folder entries ending in a slash.
TEST(ChangeSet, MergesByPathAndFoldersSwallowWhatLiesBelowThem) {
    using platform::ChangeRecord;
    watch::ChangeSet set;
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/x.jpg", false});
    // An add and then a removal of the same path merge into one entry for a/x.jpg.
    set.add("/m/", ChangeRecord{platform::kChangeRemoved, "a/x.jpg", false});
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/b", true});
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/b/c/y.png", false});
    // Both a/b/c and a/b/c/y.png lie under the added folder a/b, so they vanish into its entry
    // whatever the order of arrival.
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/b/c", true});
    set.add("/m/", ChangeRecord{platform::kChangeNewName, "a/bc.mp3", false});
    // Ignored: what the server derives from pictures, and contents of files
    // whose row comes from the name.
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/JpgPlaylist.sls", false});
    set.add("/m/", ChangeRecord{platform::kChangeAdded, "a/p.thumb", false});
    set.add("/m/", ChangeRecord{platform::kChangeModified, "a/p.jpg", false});
    // A content change of an MP3 is kept, unlike p.jpg, since s.MP3 appears in the expected list.
    set.add("/m/", ChangeRecord{platform::kChangeModified, "a/s.MP3", false});
    std::vector<std::string> paths;
    for (const auto& c : set.work()) paths.push_back(c.path);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/m/a/b/", "/m/a/bc.mp3", "/m/a/s.MP3", "/m/a/x.jpg"}));
    // Kept for the next start and read back as it was (names may hold line ends).
    set.addFile("/m/line\nend.mp3");
    // The unterminated "/m/torn" tail after the serialised text is not taken in: the result
    // serialises the same and still holds 5 entries.
    auto back = watch::ChangeSet::parse(set.serialise() + "/m/torn");
    EXPECT_EQ(back.serialise(), set.serialise());
    EXPECT_EQ(back.size(), 5u);
}

TEST_F(FolderWatcherTest, FilesThatAppearVanishOrChangeTheirNameReachThePublishedCatalogue) {
    put("album/old.mp3", mp3File("Old Song", "Artist"));
    share();

    put("album/cover.jpg", "jpeg");
    put("album/new.mp3", mp3File("Brand New", "Someone", "Record", "Rock"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/new.mp3")) == 1; }));
    // Title and artist come back lowercased: "Brand New" by "Someone" reads as "brand new",
    // "someone".
    EXPECT_EQ(rows(db::kPublishedCatalogue, "select Title, Artist from audio where Filename=?1",
                   {media("album/new.mp3")}),
              (std::vector<std::vector<std::string>>{{"brand new", "someone"}}));
    // The folder's picture list is written as a scan writes it.
    EXPECT_TRUE(eventually([&] { return readBytes(media("album/JpgPlaylist.sls")).size() > 0; }));

    // Removing one file must leave its sibling rows untouched, which the next two lines check.
    fs::remove(media("album/old.mp3"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/old.mp3")) == 0; }));
    EXPECT_EQ(filesNamed(media("album/new.mp3")), 1);
    EXPECT_EQ(filesNamed(media("album/cover.jpg")), 1);

    // A rename within the folder must add the new name and drop the old one.
    fs::rename(media("album/new.mp3"), media("album/renamed.mp3"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/renamed.mp3")) == 1; }));
    EXPECT_EQ(filesNamed(media("album/new.mp3")), 0);
    EXPECT_TRUE(publishedEqualsScan("after the file changes"));
}

TEST_F(FolderWatcherTest, FoldersThatAppearVanishOrChangeTheirNameReachThePublishedCatalogue) {
    put("keep/a.jpg", "jpeg");
    share();

    fs::path staging = root_ + "/staging";
    writeBytes((staging / "Live.Set/song.mp3").string(), mp3File("Live"));
    writeBytes((staging / "Live.Set/Encore/pic.png").string(), "png");
    // The folder is built outside the shared folder and moved in whole, so the watcher never sees
    // its files created, yet the nested Encore/pic.png must still appear.
    fs::rename(staging / "Live.Set", media("Live.Set"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("Live.Set/Encore/pic.png")) == 1; }));
    EXPECT_TRUE(publishedEqualsScan("a folder moved in"));

    // Renaming a folder moves the rows of every file below it to the new path.
    fs::rename(media("Live.Set"), media("Concert"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("Concert/Encore/pic.png")) == 1; }));
    EXPECT_TRUE(publishedEqualsScan("a folder renamed"));

    // A full stop in the name does not make a removed folder a file.
    fs::rename(media("Concert"), media("My.Music"));
    // The wait makes sure the rename is applied before the folder is removed.
    ASSERT_TRUE(eventually([&] { return filesNamed(media("My.Music/song.mp3")) == 1; }));
    fs::remove_all(media("My.Music"));
    EXPECT_TRUE(publishedEqualsScan("a folder removed"));
    EXPECT_EQ(filesNamed(media("keep/a.jpg")), 1);
}

// Everything put here must be ignored, so there is nothing to poll for; a fixed wait is used
// instead, and then no burst and no publish may have happened.
TEST_F(FolderWatcherTest, FilteredTypesAndContentChangesPublishNothing) {
    put("a.jpg", "jpeg");
    share();
    put("list.sls", "x");
    put("pic.thumb", "x");
    put("pic.resize", "x");
    put("movie.rmp", "x");  // not in the scan type list
    put("notes.txt", "x");
    put(".hidden.png", "x");
    put("a.jpg", "rewritten");  // a content change of a row built from the name
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(observer_.locked([&] { return observer_.bursts; }), 0);
    EXPECT_EQ(watcher_->publishes(), 0);
}

TEST_F(FolderWatcherTest, ABurstIsPublishedOnceAndTheServerToldOnce) {
    // The endpoint is created before share() so that every publish finds a receiver.
    auto server = platform::WindowEndpoint::create("AV VararAderav", "VararAderavWindow");
    ASSERT_TRUE(server);
    share();
    const int files = 60;
    for (int i = 0; i < files; ++i) put("p" + std::to_string(i) + ".png", "png");
    ASSERT_TRUE(eventually([&] { return published("select count(*) from image") == files; }));
    // The extra wait lets late messages arrive before the queue is drained.
    std::this_thread::sleep_for(300ms);
    int reloads = 0;
    server->dispatchPending([&](const platform::WindowMessage& m) {
        // Only messages with exactly this message number and both parameters zero are counted as
        // reloads.
        if (m.msg == 6667 && m.wParam == 0 && m.lParam == 0) reloads++;
        return 0;
    });
    long publishes = watcher_->publishes();
    // Files written together share publishes (a busy machine may split them
    // into a few bursts, never one per file); each publish sends one reload.
    EXPECT_LT(publishes, files / 4);
    EXPECT_EQ(reloads, publishes);
    EXPECT_EQ(observer_.locked([&] { return observer_.notices; }), publishes);
    // Each file is still applied once, even though the files are published together.
    EXPECT_EQ(observer_.locked([&] { return observer_.applied.size(); }), size_t(files));
}

TEST_F(FolderWatcherTest, WithoutAServerTheCatalogueIsStillPublished) {
    share();
    put("solo.png", "png");
    ASSERT_TRUE(eventually([&] { return filesNamed(media("solo.png")) == 1; }));
    // No endpoint exists here, so no notice is recorded while the file is still published.
    EXPECT_EQ(observer_.locked([&] { return observer_.notices; }), 0);
}

TEST_F(FolderWatcherTest, AFileReplacedByARenameIsReadAgain) {
    put("a.mp3", mp3File("Old Title", "Old Artist"));
    share();
    // The tag writer writes beside the file and renames over it.
    media::MediaInfo info;
    media::InitMediaInfo(&info);
    info.title = std::string("New Title");
    info.artist = std::string("New Artist");
    // The tag writer must return 0, and the new tags must then replace the old row (compared
    // lowercased).
    ASSERT_EQ(media::WriteId3v2Tag(&info, media("a.mp3")), 0);
    EXPECT_TRUE(eventually([&] {
        return rows(db::kPublishedCatalogue, "select Title, Artist from audio") ==
               std::vector<std::vector<std::string>>{{"new title", "new artist"}};
    }));
    // An editor saving through a temporary file of another name.
    writeBytes(media("b.mp3.part"), mp3File("Saved", "Editor"));
    // Renaming the .part file over a.mp3 must reread a.mp3 under its old name.
    fs::rename(media("b.mp3.part"), media("a.mp3"));
    // ... and a tag rewrite in place.
    put("c.mp3", mp3File("First"));
    ASSERT_TRUE(eventually([&] { return filesNamed(media("c.mp3")) == 1; }));
    put("c.mp3", mp3File("Second"));
    EXPECT_TRUE(publishedEqualsScan("files replaced"));
    // Only two audio rows remain: a.mp3 with the editor's title and c.mp3 with its second title.
    EXPECT_EQ(rows(db::kPublishedCatalogue, "select Title from audio order by Title"),
              (std::vector<std::vector<std::string>>{{"saved"}, {"second"}}));
}

TEST_F(FolderWatcherTest, WatchedChangesAreClassifiedAsTheScanClassifiesThem) {
    auto types = app::defaultScanTypes();
    types.push_back(app::kWmvScanType);
    // Adding the WMV type to the scan list is what lets clip.wmv be catalogued.
    app::ReplaceScanTypeList(types);
    put("album/keep.mp3", mp3File("Keep"));
    share();
    // Names the scan leaves out, and one it takes only with the WMV switch.
    put("album/.hidden.mp3", mp3File("hidden"));
    put(".dotfolder/inner/a.jpg", "jpeg");
    put("album/caf\xE9.png", "png");
    put("album/clip.wmv", "wmv");
    put("album/clip.rmp", "rmp");
    // The WMV file is the one entry the scan takes, so its arrival marks the batch as applied.
    ASSERT_TRUE(eventually([&] { return filesNamed(media("album/clip.wmv")) == 1; }));
    EXPECT_TRUE(publishedEqualsScan("new entries"));
    // A removal and a rename in the folder read nothing the scan leaves out.
    fs::remove(media("album/keep.mp3"));
    fs::rename(media("album/clip.wmv"), media("album/movie.wmv"));
    // Renaming .dotfolder to visible exposes its contents to the scan, so the watcher must read
    // them in too.
    fs::rename(media(".dotfolder"), media("visible"));
    EXPECT_TRUE(publishedEqualsScan("after a removal and renames"));
}

TEST_F(FolderWatcherTest, ChangesSeenThroughFolderLinksReachEveryName) {
    put("album/keep.mp3", mp3File("Keep"));
    put("album/deep/a.jpg", "jpeg");
    // linked is a second name for album, and album/loop points back to the shared folder, forming
    // a cycle.
    fs::create_directory_symlink(media("album"), media("linked"));
    fs::create_directory_symlink(media(), media("album/loop"));  // back to the shared folder
    share();
    put("album/new.png", "png");
    put("album/deep/b.png", "png");
    // A change made under album must also appear under the linked name.
    ASSERT_TRUE(eventually([&] { return filesNamed(media("linked/deep/b.png")) == 1; }));
    EXPECT_TRUE(publishedEqualsScan("a change seen through a folder link"));
    fs::remove(media("album/keep.mp3"));
    fs::create_directory_symlink(media("album/deep"), media("deeplink"));
    // Entries that are never written and closed: a second name of a file.
    fs::create_hard_link(media("album/deep/a.jpg"), media("hard.jpg"));
    EXPECT_TRUE(publishedEqualsScan("a removal and a new link"));
    put("album/deep/c.png", "png");
    // Removing the link must drop every row under the linked path.
    fs::remove(media("linked"));
    EXPECT_TRUE(publishedEqualsScan("a folder link removed"));
}

TEST_F(FolderWatcherTest, StartAndStopFromAnyThreadAndWithoutBlocking) {
    share();
    // addFolder refuses a folder already watched and a folder that does not exist.
    EXPECT_FALSE(watcher_->addFolder(media()));  // already watched
    EXPECT_FALSE(watcher_->addFolder(media("missing/")));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // The four threads interleave stop and start by the parity of i + k. The explicit stop
            // after the joins fixes the final state.
            for (int k = 0; k < 5; ++k) (i + k) % 2 ? watcher_->stop() : watcher_->start();
        });
    for (auto& t : threads) t.join();
    watcher_->stop();
    EXPECT_FALSE(watcher_->running());
    put("while-stopped.png", "png");
    std::this_thread::sleep_for(200ms);
    // A file written while stopped must not be published within the wait.
    EXPECT_EQ(filesNamed(media("while-stopped.png")), 0);

    watcher_->startAsync();
    ASSERT_TRUE(
        eventually([&] { return observer_.locked([&] { return !observer_.started.empty(); }); }));
    // The last start record must say the watcher is running.
    EXPECT_TRUE(observer_.locked([&] { return observer_.started.back(); }));
    put("after.png", "png");
    ASSERT_TRUE(eventually([&] { return filesNamed(media("after.png")) == 1; }));
    // The stop count is taken before stopAsync, so the wait below sees a new stop record.
    size_t stops = observer_.locked([&] { return observer_.stopped.size(); });
    watcher_->stopAsync();
    ASSERT_TRUE(eventually(
        [&] { return observer_.locked([&] { return observer_.stopped.size(); }) > stops; }));
    EXPECT_FALSE(watcher_->running());
}

TEST_F(FolderWatcherTest, UnwatchableFoldersAreToldOnceAndALostQueueIsReadAgain) {
    for (int i = 0; i < 5; ++i) put("f" + std::to_string(i) + "/a.png", "png");
    // Six folders exist (the shared folder and f0 to f4) and only two may be watched. The four
    // left over are reported once: one folder by name plus three others.
    platform::ChangeNotifier::setWatchLimitForTesting(2);  // the shared folder and one below
    share();
    // The limit is lifted right after share(), so the restart below can watch every folder.
    platform::ChangeNotifier::setWatchLimitForTesting(-1);
    auto problems = observer_.locked([&] { return observer_.problems; });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("limit"), std::string::npos);
    EXPECT_NE(problems[0].find("+3"), std::string::npos);  // and three more folders
    EXPECT_NE(watch::watchProblemAdvice("fs.inotify.max_user_watches", false).find("is off"),
              std::string::npos);

    watcher_->stop();
    watcher_->start();
    put("gone/stale.png", "png");
    ASSERT_TRUE(eventually([&] { return filesNamed(media("gone/stale.png")) == 1; }));
    // Changes lost in the system's queue: the shared folder is read again,
    // and no row of what went meanwhile stays.
    platform::ChangeNotifier::setQueueLimitForTesting(0);  // every event is lost
    fs::remove_all(media("gone"));
    for (int i = 0; i < 10; ++i) put("burst/b" + std::to_string(i) + ".png", "png");
    // Every lost-queue report must name the shared folder itself.
    EXPECT_TRUE(eventually([&] {
        auto lost = observer_.locked([&] { return observer_.lost; });
        return !lost.empty() && std::all_of(lost.begin(), lost.end(),
                                            [&](const std::string& f) { return f == media(); });
    })) << ::testing::PrintToString(observer_.locked([&] { return observer_.lost; }));
    // Normal queueing is restored before the comparison, so the reread and later events are seen.
    platform::ChangeNotifier::setQueueLimitForTesting(-1);
    EXPECT_TRUE(publishedEqualsScan("after a lost queue"));
    // The folders made during the loss are watched.
    put("burst/late.png", "png");
    EXPECT_TRUE(eventually([&] { return filesNamed(media("burst/late.png")) == 1; }));
}

}  // namespace
}  // namespace velloran::catalogue::scantest
