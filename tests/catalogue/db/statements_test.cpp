// The catalogue statements on real files: where inserts land, which rows each
// delete touches (folder prefix, letter case, wildcard characters), the clear
// statements, and the queries' counts and orders.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/statements.h"
#include "catalogue/support/catalogue_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velloran::catalogue {
namespace {

using namespace db;
using testing::column0;
using testing::queryAll;
using testing::queryFile;

using Rows = std::vector<std::vector<std::string>>;

// Splits a path at its last "/": "/m/a.mp3" gives parentDir "/m/" and title "a.mp3"; a path
// without "/" gives an empty parentDir and the whole text as title, since rfind returns npos and
// npos + 1 wraps to 0.
AudioRow audioRow(const std::string& filename, const std::string& root) {
    AudioRow row;
    row.parentDir = filename.substr(0, filename.rfind('/') + 1);
    row.filename = filename;
    row.title = filename.substr(filename.rfind('/') + 1);
    row.sharedRoot = root;
    return row;
}

class StatementsTest : public testing::CatalogueFolderTest {
  protected:
    // db_ holds the working catalogue open for the whole test; the statement calls that take no
    // connection still change rows that db_ then reads.
    void SetUp() override {
        CatalogueFolderTest::SetUp();
        ASSERT_EQ(openWorkingCatalogue(db_), 0);
    }
    void TearDown() override {
        db_.close();
        CatalogueFolderTest::TearDown();
    }

    // One file catalogued in all three media tables and its folder marked.
    void addEverywhere(const std::string& filename, const std::string& root) {
        // The file goes into audio, video and image, then its folder is marked under root with
        // only the audio flag set (arguments are video, audio, image), so each call adds four
        // rows.
        AudioRow a = audioRow(filename, root);
        ASSERT_EQ(insertAudioRow(db_, a), 0);
        VideoRow v;
        v.title = a.title, v.parentDir = a.parentDir, v.filename = a.filename;
        v.sharedRoot = root;
        ASSERT_EQ(insertVideoRow(db_, v), 0);
        ImageRow i;
        i.title = a.title, i.parentDir = a.parentDir, i.filename = a.filename;
        i.sharedRoot = root;
        ASSERT_EQ(insertImageRow(db_, i), 0);
        ASSERT_EQ(markFolderContent(db_, root, a.parentDir, 0, 1, 0), 0);
    }
    // Reads the first column of every row and sorts it, so checks do not depend on the order
    // SQLite returns rows in.
    std::vector<std::string> sorted(const std::string& query) {
        std::vector<std::string> v;
        for (auto& row : queryAll(db_, query)) v.push_back(row[0]);
        std::sort(v.begin(), v.end());
        return v;
    }
    SqliteDb db_;
};

TEST_F(StatementsTest, InsertsLandInTheirColumns) {
    // Braced fields follow each table's column order, from Title to SharedRoot.
    AudioRow a{"title", 0, "rock", "artist", "album", "/m/", "/m/t.mp3", "/m/"};
    VideoRow v{"clip.mp4", 0, "Others", 0, 0, "/m/v/", "/m/v/clip.mp4", "/m/"};
    ImageRow i{"p.jpg", 0, 0, 0, "Others", "/m/i/", "/m/i/p.jpg", "/m/"};
    ASSERT_EQ(insertAudioRow(db_, a), 0);
    ASSERT_EQ(insertVideoRow(db_, v), 0);
    ASSERT_EQ(insertImageRow(db_, i), 0);
    ASSERT_EQ(insertSharedFolder(db_, "Music", "/m/"), 0);
    ASSERT_EQ(insertSubfolder(db_, "/m/", "v", "/m/"), 0);
    // The mark is stored as SharedRoot, SubfolderPath, then the video, audio and image flags.
    ASSERT_EQ(markFolderContent(db_, "/m/", "/m/v/", 1, 0, 0), 0);

    EXPECT_EQ(queryAll(db_, "select * from audio"),
              (Rows{{"title", "0", "rock", "artist", "album", "/m/", "/m/t.mp3", "/m/"}}));
    EXPECT_EQ(queryAll(db_, "select * from video"),
              (Rows{{"clip.mp4", "0", "Others", "0", "0", "/m/v/", "/m/v/clip.mp4", "/m/"}}));
    EXPECT_EQ(queryAll(db_, "select * from image"),
              (Rows{{"p.jpg", "0", "0", "0", "Others", "/m/i/", "/m/i/p.jpg", "/m/"}}));
    // A new shared folder gets FolderFlag 0.
    EXPECT_EQ(queryAll(db_, "select * from sharedfolder"), (Rows{{"Music", "/m/", "0"}}));
    EXPECT_EQ(queryAll(db_, "select * from subfolder"), (Rows{{"/m/", "v", "/m/"}}));
    EXPECT_EQ(queryAll(db_, "select * from subfolderisempty"),
              (Rows{{"/m/", "/m/v/", "1", "0", "0"}}));
    // AudioInfo keeps integer storage, not text.
    EXPECT_EQ(queryAll(db_, "select typeof(AudioInfo) from audio"), (Rows{{"integer"}}));
}

TEST_F(StatementsTest, DescriptiveTextsAreCutToTheirColumnButPathsAreWhole) {
    // The 900-byte folder name shows that Filename is stored whole while descriptive columns are
    // cut.
    std::string longPath = "/m/" + std::string(900, 'p') + "/f.mp3";
    AudioRow a = audioRow(longPath, "/m/");
    a.title = std::string(78, 'x') + "\xC3\xA9" + "tail";  // the 79th byte splits a character
    a.artist = std::string(120, 'a');
    // Artist keeps 99 of its 120 bytes; Title would need é's first byte as its 79th and stops
    // before it, keeping 78.
    ASSERT_EQ(insertAudioRow(db_, a), 0);
    auto rows = queryAll(db_, "select Title, Artist, Filename from audio");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], std::string(78, 'x'));
    EXPECT_EQ(rows[0][1], std::string(99, 'a'));
    EXPECT_EQ(rows[0][2], longPath);
}

TEST_F(StatementsTest, SubfolderInsertSkipsAnExistingPair) {
    EXPECT_EQ(insertSubfolder(db_, "/m/", "Rock", "/m/"), 0);
    // A second insert of the same ParentDir and name returns -1 and adds nothing.
    EXPECT_EQ(insertSubfolder(db_, "/m/", "Rock", "/m/"), -1);
    EXPECT_EQ(insertSubfolder(db_, "/m/", "Rock", "/other/"), -1);  // the pair decides
    EXPECT_EQ(insertSubfolder(db_, "/m/", "rock", "/m/"), 0);       // letter case counts
    EXPECT_EQ(insertSubfolder(db_, "/m/Rock/", "Rock", "/m/"), 0);
    // Three rows: "/m/" with "Rock" and "rock", and "/m/Rock/" with "Rock".
    EXPECT_EQ(queryScalar(db_, "select count(*) from subfolder"), 3);
}

TEST_F(StatementsTest, MarkingAFolderSetsOneFlagAndNeverResetsOne) {
    struct Step {
        int video, audio, image;
        const char* expected;  // VideoType AudioType ImageType afterwards
    };
    const Step steps[] = {
        {0, 0, 0, "000"},  // a new folder: a row with three zeros
        {0, 1, 0, "010"},  // an audio file
        {0, 0, 0, "010"},  // nothing to set: nothing reset
        {1, 1, 0, "110"},  // only the first flag that is 1 (video)
        {0, 0, 1, "111"},
    };
    for (const Step& s : steps) {
        // The same root and folder each time, so one row is updated in place.
        ASSERT_EQ(markFolderContent(db_, "/m/", "/m/a/", s.video, s.audio, s.image), 0);
        auto rows = queryAll(db_,
                             "select VideoType || AudioType || ImageType from subfolderisempty "
                             "where SubfolderPath = '/m/a/' and SharedRoot = '/m/'");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], s.expected);
    }
    // A folder without a row gets one with the flags as given, in the order
    // video, audio, image; another root is another row.
    ASSERT_EQ(markFolderContent(db_, "/m/", "/m/b/", 0, 0, 1), 0);
    ASSERT_EQ(markFolderContent(db_, "/n/", "/m/a/", 0, 0, 0), 0);
    // Ordered by SubfolderPath then SharedRoot: "/m/a/" under "/m/" (111), "/m/a/" under "/n/"
    // (000), then "/m/b/" (001).
    EXPECT_EQ(column0(kWorkingCatalogue,
                      "select VideoType || AudioType || ImageType from subfolderisempty "
                      "order by SubfolderPath, SharedRoot"),
              (std::vector<std::string>{"111", "000", "001"}));
}

TEST_F(StatementsTest, FolderContentsDeleteMatchesByExactPrefix) {
    const char* kept[] = {
        "/media/Musical/a.mp3",      // a longer name that starts the same
        "/media/music/a.mp3",        // another letter case
        "/media/Music",              // a file named like the folder
        "/other/media/Music/a.mp3",  // the folder's path inside another path
        "/media/Musi/a.mp3",
    };
    const char* deleted[] = {"/media/Music/a.mp3", "/media/Music/Live/b.mp3",
                             "/media/Music/Live/deep/er/c.mp3"};
    // All eight files share root "/media/".
    for (const char* f : kept) addEverywhere(f, "/media/");
    for (const char* f : deleted) addEverywhere(f, "/media/");

    ASSERT_EQ(deleteMediaUnderFolder("/media/Music/"), 0);  // on its own connection
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    for (const char* table : {"audio", "video", "image"}) {
        EXPECT_EQ(sorted(std::string("select Filename from ") + table), expected) << table;
    }
    // Marks for "/media/Music/" and its subfolders go too; "/media/" stays because the file
    // "/media/Music" lies directly in it.
    EXPECT_EQ(sorted("select SubfolderPath from subfolderisempty"),
              (std::vector<std::string>{"/media/", "/media/Musi/", "/media/Musical/",
                                        "/media/music/", "/other/media/Music/"}));
}

TEST_F(StatementsTest, WildcardCharactersInAFolderAreLiteral) {
    struct Case {
        const char* folder;
        const char* filename;
        bool deleted;
    };
    const Case cases[] = {
        {"/media/a_b/", "/media/a_b/x.mp3", true},
        {"/media/a_b/", "/media/axb/x.mp3", false},
        {"/media/100%/", "/media/100%/x.mp3", true},
        {"/media/100%/", "/media/100 pct/x.mp3", false},
        {"/media/100%/", "/media/1000/x.mp3", false},
        {"/media/%/", "/media/anything/x.mp3", false},
        {"/media/it's \"q\"/", "/media/it's \"q\"/x.mp3", true},
        {"/media/\xC3\xA9t\xC3\xA9/", "/media/\xC3\x89T\xC3\x89/x.mp3", false},
        {"/media/\xFF/", "/media/\xFF/x.mp3", true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty catalogue; a file adds four rows, so 0 left means deleted
        // and 4 means kept.
        clearWorkingCatalogue(db_);
        addEverywhere(c.filename, "/media/");
        ASSERT_EQ(deleteMediaUnderFolder(db_, c.folder), 0);
        int left = queryScalar(db_, "select count(*) from audio") +
                   queryScalar(db_, "select count(*) from video") +
                   queryScalar(db_, "select count(*) from image") +
                   queryScalar(db_, "select count(*) from subfolderisempty");
        // "_" and "%" match only themselves, so "/media/axb/" survives "/media/a_b/"; é and É
        // differ in bytes, so the upper-case folder survives; a 0xFF byte in the folder matches
        // itself.
        EXPECT_EQ(left, c.deleted ? 0 : 4) << c.folder << " / " << c.filename;
    }
}

TEST_F(StatementsTest, DeleteOneFileMatchesTheWholePathExactly) {
    // Four paths that differ from the target only by case, a suffix or a folder.
    for (const char* f : {"/m/a.mp3", "/m/A.MP3", "/m/a.mp3.bak", "/m/sub/a.mp3"})
        addEverywhere(f, "/m/");
    ASSERT_EQ(deleteOneFile("/m/a.mp3"), 0);
    for (const char* table : {"audio", "video", "image"}) {
        EXPECT_EQ(sorted(std::string("select Filename from ") + table),
                  (std::vector<std::string>{"/m/A.MP3", "/m/a.mp3.bak", "/m/sub/a.mp3"}));
    }
}

TEST_F(StatementsTest, DeleteBySharedRootTakesOnlyThatRootInEachTable) {
    for (const char* root : {"/m/Music/", "/m/music/", "/m/Music/Live/", "/m/Music_/"}) {
        std::string r = root;
        addEverywhere(r + "a.mp3", r);
        ASSERT_EQ(insertSubfolder(db_, r, "x", r), 0);
        ASSERT_EQ(db_.execute("INSERT INTO errorinfo(Filename, ParentDir, SharedRoot) VALUES(?1, "
                              "?2, ?3)",
                              {r + "a.mp3", r, r}),
                  0);
    }
    // One table, one root: 3 of 4 marks remain while audio keeps all 4.
    ASSERT_EQ(deleteBySharedRoot(Table::SubfolderIsEmpty, "/m/Music/"), 0);
    EXPECT_EQ(queryScalar(db_, "select count(*) from subfolderisempty"), 3);
    EXPECT_EQ(queryScalar(db_, "select count(*) from audio"), 4);

    // Every table keeps the rows of the three other roots, including "/m/Music/Live/", which
    // starts with the removed root.
    ASSERT_EQ(deleteAllBySharedRoot("/m/Music/"), 0);
    for (const char* table :
         {"audio", "video", "image", "subfolderisempty", "subfolder", "errorinfo"}) {
        EXPECT_EQ(sorted(std::string("select SharedRoot from ") + table),
                  (std::vector<std::string>{"/m/Music/Live/", "/m/Music_/", "/m/music/"}))
            << table;
    }
}

TEST_F(StatementsTest, SubfolderDeletesByParentPrefixAndByExactPair) {
    struct Row {
        const char* parent;
        const char* name;
    };
    // Six rows under root "/m/", each also written to errorinfo with its parent.
    const Row rows[] = {{"/m/A/", "x"}, {"/m/A/deep/", "y"}, {"/m/AB/", "z"},
                        {"/m/a/", "w"}, {"/m/", "A"},        {"/m/", "AB"}};
    for (const Row& r : rows) {
        ASSERT_EQ(insertSubfolder(db_, r.parent, r.name, "/m/"), 0);
        ASSERT_EQ(db_.execute("INSERT INTO errorinfo(ParentDir, SharedRoot) VALUES(?1, ?2)",
                              {r.parent, "/m/"}),
                  0);
    }
    // Prefix on ParentDir: "/m/A/" and "/m/A/deep/" go; "/m/AB/", "/m/a/" and the rows whose
    // parent is "/m/" stay, even the one named "A".
    ASSERT_EQ(deleteSubfoldersUnder(Table::Subfolder, "/m/A/"), 0);
    EXPECT_EQ(sorted("select ParentDir || SubFolderName from subfolder"),
              (std::vector<std::string>{"/m/A", "/m/AB", "/m/AB/z", "/m/a/w"}));
    ASSERT_EQ(deleteSubfoldersUnder(Table::ErrorInfo, "/m/A/"), 0);
    // errorinfo follows the same rule, leaving both "/m/" rows, "/m/AB/" and "/m/a/".
    EXPECT_EQ(sorted("select ParentDir from errorinfo"),
              (std::vector<std::string>{"/m/", "/m/", "/m/AB/", "/m/a/"}));

    // Exact ParentDir and name pair; "ab" does not match "AB".
    ASSERT_EQ(deleteOneSubfolder("/m/", "A"), 0);
    ASSERT_EQ(deleteOneSubfolder("/m/", "ab"), 0);  // no such pair: nothing
    EXPECT_EQ(sorted("select ParentDir || SubFolderName from subfolder"),
              (std::vector<std::string>{"/m/AB", "/m/AB/z", "/m/a/w"}));
}

TEST_F(StatementsTest, SharedFolderDeleteIsExactAndTouchesOnlyTheNamedFile) {
    for (const char* p : {"/m/Music/", "/m/Music/Rock/", "/m/music/", "/m/Musi_/"})
        ASSERT_EQ(insertSharedFolder(db_, "n", p), 0);
    // After publishing, both files hold the four rows.
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);

    // The file path picks the catalogue; only that file loses the row, and the working copy still
    // has four.
    ASSERT_EQ(deleteSharedFolder(std::string(kPublishedCatalogue), "/m/Music/"), 0);
    // Exact match: the deeper path, the other case and the "_" spelling all stay.
    const std::vector<std::string> rest{"/m/Musi_/", "/m/Music/Rock/", "/m/music/"};
    auto fullPaths = [](const char* file) {
        auto v = column0(file, "select FullPath from sharedfolder");
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(fullPaths(kPublishedCatalogue), rest);
    EXPECT_EQ(fullPaths(kWorkingCatalogue).size(), 4u);
    ASSERT_EQ(deleteSharedFolder(std::string(kWorkingCatalogue), "/m/Music/"), 0);
    EXPECT_EQ(fullPaths(kWorkingCatalogue), rest);
}

TEST_F(StatementsTest, ClearStatementsEmptyTheirTablesOnly) {
    addEverywhere("/m/a.mp3", "/m/");
    insertSharedFolder(db_, "m", "/m/");
    insertSubfolder(db_, "/m/", "s", "/m/");
    db_.execute(std::string("INSERT INTO errorinfo(ParentDir, SharedRoot) VALUES('/m/', '/m/')"));

    // clearTable empties one table; video keeps its row.
    ASSERT_EQ(clearTable(Table::Audio), 0);
    EXPECT_EQ(queryScalar(db_, "select count(*) from audio"), 0);
    EXPECT_EQ(queryScalar(db_, "select count(*) from video"), 1);

    // The overload without a connection clears the working file, and db_ sees the result at once.
    ASSERT_EQ(clearWorkingCatalogue(), 0);
    // What the walk left out goes with the rows it was recorded beside.
    for (const char* table : {"audio", "video", "image", "sharedfolder", "subfolder",
                              "subfolderisempty", "errorinfo"}) {
        EXPECT_EQ(queryScalar(db_, std::string("select count(*) from ") + table), 0) << table;
    }
}

TEST_F(StatementsTest, QueriesCountAndOrderAsTheCallersExpect) {
    insertSharedFolder(db_, "Zeta", "/m/Z/");
    insertSharedFolder(db_, "Alpha", "/m/A/");
    insertSharedFolder(db_, "Mid", "/m/A/sub/");
    insertSharedFolder(db_, "Other", "/n/");
    addEverywhere("/m/A/x.mp3", "/m/A/");
    addEverywhere("/m/A/sub/y.mp3", "/m/A/sub/");
    addEverywhere("/m/AB/z.mp3", "/m/AB/");
    insertSubfolder(db_, "/m/A/", "sub", "/m/A/");

    auto all = listSharedFolders(db_);  // table order
    ASSERT_EQ(all.size(), 4u);
    // Zeta comes first because it was inserted first.
    EXPECT_EQ(all[0].pathName, "Zeta");
    EXPECT_EQ(all[0].fullPath, "/m/Z/");
    EXPECT_EQ(all[3].fullPath, "/n/");

    // Matches by FullPath prefix: "/m/A/" and "/m/A/sub/" qualify, "/m/Z/" and "/n/" do not, and
    // Alpha sorts before Mid.
    auto under = sharedFoldersUnder(db_, "/m/A/");  // by PathName
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[0].pathName, "Alpha");
    EXPECT_EQ(under[1].pathName, "Mid");

    // "/m/A/x.mp3" and "/m/A/sub/y.mp3" count; "/m/AB/z.mp3" does not, since the prefix ends with
    // "/".
    EXPECT_EQ(countMediaUnderFolder(db_, Table::Audio, "/m/A/"), 2);
    EXPECT_EQ(countMediaUnderFolder(db_, Table::Image, "/m/A/sub/"), 1);
    EXPECT_EQ(countCatalogueUnderFolder("/m/A/"), 2 * 3 + 2);
    // Byte-exact: the lower-case folder counts nothing.
    EXPECT_EQ(countCatalogueUnderFolder("/m/a/"), 0);

    EXPECT_TRUE(sharedFolderExists("/m/A/"));
    EXPECT_FALSE(sharedFolderExists("/m/a/"));
    // Exact FullPath: both letter case and the trailing "/" matter.
    EXPECT_FALSE(sharedFolderExists("/m/A"));

    EXPECT_EQ(countFile(db_, Table::Video, "/m/A/x.mp3"), 1);
    EXPECT_EQ(countSubfolder(db_, "/m/A/", "sub"), 1);
    // The published file knows nothing until the working copy is published.
    EXPECT_FALSE(publishedHasFile("/m/A/x.mp3"));
    EXPECT_FALSE(publishedHasSubfolder("/m/A/", "sub"));
    // Closed first, so publishing runs with no open connection on the working copy.
    db_.close();
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    EXPECT_TRUE(publishedHasFile("/m/A/x.mp3"));
    // Lookups in the published file are byte-exact too.
    EXPECT_FALSE(publishedHasFile("/m/A/X.mp3"));
    EXPECT_TRUE(publishedHasSubfolder("/m/A/", "sub"));
    EXPECT_FALSE(publishedHasSubfolder("/m/A/", "Sub"));
    // The path overload lists from the given file, which now has all four shared folders.
    EXPECT_EQ(listSharedFolders(std::string(kPublishedCatalogue)).size(), 4u);
}

TEST_F(StatementsTest, NamesWithQuotesAndPercentSurviveEveryOperation) {
    // The folder name holds both quotes, a percent sign, a semicolon, a newline and an underscore,
    // none of which may act as SQL or pattern syntax.
    const std::string folder = "/m/it's \"50%\" off; \n_x/";
    const std::string file = folder + "a \"b\" 'c' 100%.mp3";
    addEverywhere(file, folder);
    ASSERT_EQ(insertSubfolder(db_, "/m/", "it's \"50%\" off; \n_x", "/m/"), 0);
    ASSERT_EQ(insertSharedFolder(db_, "it's \"50%\"", folder), 0);

    EXPECT_EQ(column0(kWorkingCatalogue, "select Filename from audio"),
              std::vector<std::string>{file});
    EXPECT_EQ(countFile(db_, Table::Audio, file), 1);
    EXPECT_EQ(countMediaUnderFolder(db_, Table::Audio, folder), 1);
    EXPECT_TRUE(sharedFolderExists(folder));
    EXPECT_EQ(countSubfolder(db_, "/m/", "it's \"50%\" off; \n_x"), 1);

    // Each delete must find its row by the same literal text, and the counts below show nothing
    // was left.
    ASSERT_EQ(deleteOneFile(file), 0);
    EXPECT_EQ(countFile(db_, Table::Image, file), 0);
    ASSERT_EQ(deleteMediaUnderFolder(folder), 0);
    ASSERT_EQ(deleteOneSubfolder("/m/", "it's \"50%\" off; \n_x"), 0);
    ASSERT_EQ(deleteSharedFolder(std::string(kWorkingCatalogue), folder), 0);
    for (const char* table : {"audio", "subfolderisempty", "subfolder", "sharedfolder"})
        EXPECT_EQ(queryScalar(db_, std::string("select count(*) from ") + table), 0) << table;
}

}  // namespace
}  // namespace velloran::catalogue
