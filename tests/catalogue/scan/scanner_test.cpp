/*
 * Checks what the scanner writes for a shared folder. It covers rows in the audio, video, image,
 * sharedfolder, subfolder, subfolderisempty and errorinfo tables, the JpgPlaylist.sls file left in
 * folders with pictures, and the folder kept in ChosenFolderRecord. Folders are scanned through
 * the Add and Refresh jobs of ScanJobs with no observer, and the fixture's published() catalogue
 * is queried afterwards. The cases cover name case and length, hidden entries, nested shared
 * folders, the server's work folder, symbolic links, FIFOs, non-UTF-8 names, depth, the scan type
 * list and a connection that is not open.
 */
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/scan/scan_fixture.h"

#include <sys/stat.h>

#include <algorithm>

namespace velloran::catalogue::scantest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class ScannerTest : public ProgramFolderTest {
  protected:
    // Adds the media folder as a shared folder through the Add job.
    void addMediaFolder(const std::string& name = "Media") {
        // Uses the fixture's list_, so later jobs in the same test see this folder as registered.
        scan::ScanJobs jobs({&list_, nullptr, nullptr, nullptr, {}, {}});
        ASSERT_TRUE(jobs.runAdd(media(), name));
    }
    scan::SharedFolderList list_;
};

TEST_F(ScannerTest, RowsOfEachKind) {
    put("song.MP3", mp3File("Hello World", "The BAND", "First Album", "Rock"));
    put("untagged.mp3", mp3File(""));
    put("clip.Mp4");
    put("list.m3u", "a.mp3\n");
    put("a.rmp");
    put("b.asx");
    put("notes.txt");
    put("Photo.JPG");
    std::string longName = std::string(77, 'L') + ".wav";  // 81 characters
    put(longName);
    addMediaFolder();

    std::string dir = media();
    Rows audio = rows(published(), "select * from audio order by Filename");
    // Four audio rows: the .wav, the .m3u and both .mp3 files; a.rmp, b.asx and notes.txt appear
    // in none of the media tables checked here.
    ASSERT_EQ(audio.size(), 4u);
    // Sorted by Filename: the long name, list.m3u, song.MP3, untagged.mp3.
    EXPECT_EQ(audio[0], (std::vector<std::string>{std::string(77, 'l') + ".", "0", "Others",
                                                  "Others", "Others", dir, dir + longName, dir}));
    EXPECT_EQ(audio[1], (std::vector<std::string>{"list.m3u", "0", "Others", "Others", "Others",
                                                  dir, dir + "list.m3u", dir}));
    // Tags are stored lowered: Hello World, The BAND and First Album become hello world, the band
    // and first album.
    EXPECT_EQ(audio[2], (std::vector<std::string>{"hello world", "0", "rock", "the band",
                                                  "first album", dir, dir + "song.MP3", dir}));
    EXPECT_EQ(audio[3][0], "untagged.mp3");
    EXPECT_EQ(audio[3][3], "others");  // the reader's default, lowered like every tag
    // The first column of video and image rows is the lowered file name; the original case is kept
    // in the path.
    EXPECT_EQ(rows(published(), "select * from video"),
              (Rows{{"clip.mp4", "0", "Others", "0", "0", dir, dir + "clip.Mp4", dir}}));
    EXPECT_EQ(rows(published(), "select * from image"),
              (Rows{{"photo.jpg", "0", "0", "0", "Others", dir, dir + "Photo.JPG", dir}}));
    EXPECT_EQ(rows(published(), "select * from sharedfolder"), (Rows{{"Media", dir, "0"}}));
    // The media folder itself gets one row with all three kinds marked, since a video, an audio
    // and an image file lie directly in it.
    EXPECT_EQ(rows(published(), "select * from subfolderisempty"),
              (Rows{{dir, dir, "1", "1", "1"}}));
}

TEST_F(ScannerTest, PlaylistsDoNotMarkTheirFolder) {
    put("lists/list.m3u", "a.mp3\n");
    put("lists/radio.pls", "[playlist]\n");
    addMediaFolder();
    // Both playlists are audio rows, yet the VideoType, AudioType and ImageType of lists/ all stay
    // 0.
    EXPECT_EQ(count(published(), "select count(*) from audio"), 2);
    EXPECT_EQ(rows(published(),
                   "select VideoType, AudioType, ImageType from subfolderisempty "
                   "where SubfolderPath = ?1",
                   {media("lists/")}),
              (Rows{{"0", "0", "0"}}));
}

TEST_F(ScannerTest, FolderTreeHiddenFoldersAndTheChosenFolderRecord) {
    put("sub/deeper/track.wav");
    put("sub/photo.png");
    put(".hidden/secret.mp3", mp3File("secret"));
    put(".hidden/inner/clip.avi");
    put("sub/.dot.jpg");
    addMediaFolder();

    std::string dir = media();
    // Only sub and deeper are recorded. .hidden and everything inside it are skipped, and so is
    // sub/.dot.jpg, leaving photo.png as the one image.
    EXPECT_EQ(rows(published(), "select * from subfolder order by ParentDir"),
              (Rows{{dir, "sub", dir}, {dir + "sub/", "deeper", dir}}));
    // The media folder holds no file directly here and has no row; sub/ is marked for its image
    // and deeper/ for its audio.
    EXPECT_EQ(rows(published(),
                   "select SubfolderPath, VideoType, AudioType, ImageType from "
                   "subfolderisempty order by SubfolderPath"),
              (Rows{{dir + "sub/", "0", "0", "1"}, {dir + "sub/deeper/", "0", "1", "0"}}));
    EXPECT_EQ(count(published(), "select count(*) from audio where Filename like '%secret%'"), 0);
    EXPECT_EQ(count(published(), "select count(*) from video"), 0);
    EXPECT_EQ(count(published(), "select count(*) from image"), 1);
    // The record's last entry is expected to be deeper, with its path given without a trailing
    // slash.
    auto last = scan::ChosenFolderRecord::instance().last();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->displayName, "deeper");
    EXPECT_EQ(last->path, dir + "sub/deeper");
}

TEST_F(ScannerTest, NestedSharedFolderIsNotEnteredFromItsParent) {
    put("Rock/a.mp3", mp3File("a"));
    put("b.mp3", mp3File("b"));
    scan::ScanJobs jobs({&list_, nullptr, nullptr, nullptr, {}, {}});
    // Rock is registered first, so adding the media folder afterwards must not walk into it again.
    ASSERT_TRUE(jobs.runAdd(media("Rock"), "Rock"));
    ASSERT_TRUE(jobs.runAdd(media(), "Media"));
    // a.mp3 keeps Rock/ as its SharedRoot, and Rock gets no subfolder row under the media folder.
    EXPECT_EQ(rows(published(), "select Filename, SharedRoot from audio order by Filename"),
              (Rows{{media("Rock/a.mp3"), media("Rock/")}, {media("b.mp3"), media()}}));
    EXPECT_EQ(count(published(), "select count(*) from subfolder"), 0);
    // list_ holds the folders in the order they were added.
    EXPECT_EQ(list_.items(), (std::vector<std::string>{media("Rock/"), media()}));
}

TEST_F(ScannerTest, ServerWorkFolderIsNeverCatalogued) {
    // The media folder is the system directory itself here.
    setenv("VELLORAN_SYSTEM_DIR", media().c_str(), 1);
    // DumpFolder is read while the variable points at the media folder; the variable is unset
    // after the scan so it does not carry into later tests.
    std::string dump = app::DumpFolder();
    put("VararAderavDump/myplaylist/l.m3u", "a\n");
    put("other/l.m3u", "a\n");
    addMediaFolder();
    unsetenv("VELLORAN_SYSTEM_DIR");
    EXPECT_EQ(dump, media("VararAderavDump"));
    // Only other/ is recorded and only its playlist is counted; the work folder under the system
    // directory is skipped.
    EXPECT_EQ(rows(published(), "select SubFolderName from subfolder"), (Rows{{"other"}}));
    EXPECT_EQ(count(published(), "select count(*) from audio"), 1);
}

TEST_F(ScannerTest, PictureListBytesPerFolder) {
    put("pics/b.jpg");
    put("pics/notes.txt");
    put("nopics/a.wav");
    put("nopics/JpgPlaylist.sls", "stale");
    addMediaFolder();
    // The pics folder gets a list of exactly these 13 bytes, with notes.txt left out; the folder
    // without pictures has its stale list removed.
    EXPECT_EQ(readBytes(media("pics/JpgPlaylist.sls")), std::string("b\0.\0j\0p\0g\0\r\n\0", 13));
    EXPECT_FALSE(fs::exists(media("nopics/JpgPlaylist.sls")));
    // A second scan starts each list afresh.
    scan::ScanJobs jobs({&list_, nullptr, nullptr, nullptr, {}, {}});
    // Refreshing the whole media folder rewrites the list with the same 13 bytes rather than
    // adding to it.
    ASSERT_TRUE(jobs.runRefresh({media()}));
    EXPECT_EQ(readBytes(media("pics/JpgPlaylist.sls")), std::string("b\0.\0j\0p\0g\0\r\n\0", 13));
}

TEST_F(ScannerTest, NamesWithQuotesAndWildcardsAreStoredAsTheyAre) {
    // Quotes, a percent sign, an underscore, a semicolon and a newline all have meaning in SQL or
    // in LIKE patterns; the full path must come back unchanged.
    std::string odd = "it's \"50%\"_mix;\n.mp3";
    put(odd, mp3File("Odd"));
    addMediaFolder();
    EXPECT_EQ(rows(published(), "select Filename from audio"), (Rows{{media(odd)}}));
}

TEST_F(ScannerTest, SymbolicLinkLoopsEndTheWalk) {
    put("a/x.wav");
    // Three loops: a link back to the media folder, one from a to itself, and one from b/pics up
    // to b.
    fs::create_directory_symlink(media(), media("a/back"));
    fs::create_directory_symlink(media("a"), media("a/self"));
    put("b/pics/p.jpg");
    fs::create_directory_symlink(media("b"), media("b/pics/up"));
    addMediaFolder();
    // Each file is catalogued once under its real path, and the list in b/pics equals the 13 bytes
    // expected for its one picture.
    EXPECT_EQ(rows(published(), "select Filename from audio"), (Rows{{media("a/x.wav")}}));
    EXPECT_EQ(rows(published(), "select Filename from image"), (Rows{{media("b/pics/p.jpg")}}));
    EXPECT_EQ(readBytes(media("b/pics/JpgPlaylist.sls")), std::string("p\0.\0j\0p\0g\0\r\n\0", 13));
}

TEST_F(ScannerTest, NamesThatAreNotUtf8AreLeftOut) {
    put("ok.wav");
    // Two bad names: a file, and a folder whose inner.wav is left out with it, so no subfolder row
    // appears.
    put("bad\xFF.wav");
    put("bad\xFE/inner.wav");
    ::testing::internal::CaptureStdout();
    addMediaFolder();
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rows(published(), "select Filename from audio"), (Rows{{media("ok.wav")}}));
    EXPECT_EQ(count(published(), "select count(*) from subfolder"), 0);
    // The scanner prints a message containing not catalogued for what it leaves out.
    EXPECT_NE(printed.find("not catalogued"), std::string::npos);
}

TEST_F(ScannerTest, WhatCannotBeServedIsLeftOutAndListedWithItsReason) {
    put("Music/ok.wav");
    put("Music/Album/in.wav");
    put("Private/secret.wav");
    // A FIFO named like media would block the scan in its open.
    ASSERT_EQ(mkfifo(media("Music/pipe.mp3").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(media("Music/pipe.txt").c_str(), 0600), 0);  // not media: not listed
    // Links out of the share expose what is not shared; inside it they lead
    // to the share's own files; a link to nothing serves nothing.
    fs::create_directory_symlink("..", media("Music/loop"));
    fs::create_directory_symlink(media("Private"), media("Music/private"));
    fs::create_symlink(media("Private/secret.wav"), media("Music/secret.wav"));
    // Same points at Album inside the share, so in.wav is catalogued a second time under
    // Music/Same/.
    fs::create_directory_symlink("Album", media("Music/Same"));
    fs::create_symlink(media("Music/nowhere.wav"), media("Music/gone.wav"));
    put("Music/caf\xE9.wav");
    // Deeper than the walk goes.
    std::string deep = "Music";
    // The loop runs kMaxDepth + 1 times, adding one /d component more than the walk goes deep.
    for (size_t i = 0; i <= scan::Scanner::kMaxDepth; ++i) deep += "/d";
    put(deep + "/deep.wav");

    scan::ScanJobs jobs({&list_, nullptr, nullptr, nullptr, {}, {}});
    ::testing::internal::CaptureStdout();
    // Stdout is captured only to keep the skip messages out of the test output; it is discarded
    // right after.
    ASSERT_TRUE(jobs.runAdd(media("Music"), "Music"));
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(
        rows(published(), "select Filename from audio order by Filename"),
        (Rows{
            {media("Music/Album/in.wav")}, {media("Music/Same/in.wav")}, {media("Music/ok.wav")}}));
    const std::string dir = media("Music/");
    // Each left-out entry gets an errorinfo row with its reason, with its folder as ParentDir and
    // the share as SharedRoot; the not like filter keeps the too-deep row out of this list.
    // pipe.txt is not media and has no row, and the links to Private and to secret.wav count as
    // outside the share.
    EXPECT_EQ(
        rows(published(),
             "select Filename, ErrorMessage, ParentDir, SharedRoot from errorinfo "
             "where Filename not like '%/d/d/%' order by Filename"),
        (Rows{{dir + "caf\xC3\xA9.wav", "the name is not UTF-8", dir, dir},
              {dir + "gone.wav", "a symbolic link whose target does not exist", dir, dir},
              {dir + "loop", "a symbolic link to a place outside the shared folder", dir, dir},
              {dir + "pipe.mp3", "not a regular file (a FIFO, socket or device)", dir, dir},
              {dir + "private", "a symbolic link to a place outside the shared folder", dir, dir},
              {dir + "secret.wav", "a symbolic link to a place outside the shared folder", dir,
               dir}}));
    // Exactly one row for the too-deep folder, making seven errorinfo rows in all with the six
    // above.
    EXPECT_EQ(count(published(), "select count(*) from errorinfo where ErrorMessage = ?1",
                    {std::string("the folder lies deeper than the scan goes")}),
              1);
    // A refresh lists them once again, not twice.
    scan::RefreshAllFlag.store(1);
    // A refresh of everything, then one of Music alone, both leave the count at 7, so the old rows
    // are replaced rather than added to.
    ASSERT_TRUE(jobs.runRefresh({}));
    EXPECT_EQ(count(published(), "select count(*) from errorinfo"), 7);
    scan::RefreshAllFlag.store(0);
    ASSERT_TRUE(jobs.runRefresh({media("Music/")}));
    EXPECT_EQ(count(published(), "select count(*) from errorinfo"), 7);
}

TEST_F(ScannerTest, ScanTypeListDecidesWhatIsCatalogued) {
    put("a.wav");
    put("b.jpg");
    // Only *.jpg is left in the scan type list, so a.wav is no longer catalogued.
    app::ReplaceScanTypeList({"*.jpg(Jpeg)"});
    addMediaFolder();
    EXPECT_EQ(count(published(), "select count(*) from audio"), 0);
    EXPECT_EQ(count(published(), "select count(*) from image"), 1);
}

TEST_F(ScannerTest, MissingWorkingCopyFolderSkipsEverything) {
    // A scanner on a connection that is not open prints and returns -1.
    db::SqliteDb closed;
    scan::Scanner scanner(closed, {});
    put("a.wav");
    ::testing::internal::CaptureStdout();
    // scanFolder returns -1 and prints exactly Open DB failed! followed by a newline.
    EXPECT_EQ(scanner.scanFolder(media(), media(), 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Open DB failed!\n");
}

}  // namespace
}  // namespace velloran::catalogue::scantest
