#include "browser/playlist.h"

#include "support/browser_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velloran::browser {
namespace {

namespace fs = std::filesystem;
using testing::writeBytes;

struct Listed {
    std::string path;
    int ordinal;
    std::string stream;  // "" when none
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{" << l.path << ", " << l.ordinal << ", " << l.stream << "}";
}

class PlaylistTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velloran-playlist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<Listed> read(const std::string& name, const std::string& content,
                             int* result = nullptr) {
        const std::string path = dir_ + "/" + name;
        writeBytes(path, content);
        return readPath(path, result);
    }
    std::vector<Listed> readPath(const std::string& path, int* result = nullptr) {
        std::vector<Listed> out;
        const int n = ReadPlaylistFile(path, [&](const PlaylistTarget& t, int ordinal) {
            out.push_back({t.path, ordinal, t.streamSource.value_or("")});
        });
        if (result) *result = n;
        return out;
    }
    std::string dir_;
};

TEST(ResolvePlaylistEntry, RulesOnThisSystem) {
    const std::string list = "/e/Lists/l.m3u";
    const struct {
        const char* entry;
        const char* path;
        bool stream;
    } cases[] = {
        // Rooted entries start at "/", the drive of every path here.
        {"/Music/a.mp3", "/Music/a.mp3", false},
        {"\\Music\\a.mp3", "/Music/a.mp3", false},
        // Every other entry is relative to the playlist's folder, the way
        // players write them; "." and ".." are resolved in the text.
        {"./a.mp3", "/e/Lists/a.mp3", false},
        {".\\sub\\a.mp3", "/e/Lists/sub/a.mp3", false},
        {"Artist/Album/01.mp3", "/e/Lists/Artist/Album/01.mp3", false},
        {"Artist\\Album\\01.mp3", "/e/Lists/Artist/Album/01.mp3", false},
        {"../x/a.mp3", "/e/x/a.mp3", false},
        {"a.mp3", "/e/Lists/a.mp3", false},
        {"my song.mp3", "/e/Lists/my song.mp3", false},
        // Streams stay as they are and name the playlist.
        {"http://radio.example/live.mp3", "http://radio.example/live.mp3", true},
        // Other URLs and paths of a drive stay as written.
        {"HTTP://host/a.mp3", "HTTP://host/a.mp3", false},
        {"https://host/a.mp3", "https://host/a.mp3", false},
        {"C:\\Music\\a.mp3", "C:/Music/a.mp3", false},
    };
    for (const auto& c : cases) {
        const PlaylistTarget t = ResolvePlaylistEntry(c.entry, list);
        EXPECT_EQ(t.path, c.path) << c.entry;
        EXPECT_EQ(t.streamSource.has_value(), c.stream) << c.entry;
        if (c.stream) {
            EXPECT_EQ(*t.streamSource, list);
        }
    }
}

TEST_F(PlaylistTest, ExtendedM3uListsOnlyThePathLines) {
    const auto rows = read("party.m3u",
                           "#EXTM3U\r\n"
                           "#EXTINF:123,Artist - One\r\n"
                           "one.mp3\r\n"
                           "   #EXTINF:5,indented information line\r\n"
                           "\t/abs/two.mp3\r\n"
                           "\r\n"
                           "    \n"
                           "x\n"
                           "#EXTINF:-1,Radio\n"
                           "http://radio.example/stream\n"
                           "last.mp3");  // no line end at the end of the file
    const std::vector<Listed> want = {
        {dir_ + "/one.mp3", 0, ""},
        {"/abs/two.mp3", 1, ""},
        {"http://radio.example/stream", 2, dir_ + "/party.m3u"},
        {dir_ + "/last.mp3", 3, ""},
    };
    EXPECT_EQ(rows, want);
}

TEST_F(PlaylistTest, PlsTakesOnlyFileLines) {
    int n = 0;
    const auto rows = read("mix.pls",
                           "[playlist]\n"
                           "NumberOfEntries=4\n"
                           "File1=bare.mp3\n"
                           "Title1=Bare Title\n"
                           "Length1=200\n"
                           "file2=/abs/lower.mp3\n"
                           "FILE3=\n"           // nothing after "=": skipped
                           "File4 no equals\n"  // no "=": skipped
                           "File5= spaced.mp3\n"
                           "Version=2\n",
                           &n);
    const std::vector<Listed> want = {
        {dir_ + "/bare.mp3", 0, ""},
        {"/abs/lower.mp3", 1, ""},
        // Nothing is trimmed after the "=".
        {dir_ + "/ spaced.mp3", 2, ""},
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(n, 3);
}

TEST_F(PlaylistTest, ExtensionDecidesTheFormatWithItsLetterCase) {
    EXPECT_TRUE(read("UPPER.M3U", "a.mp3\n").empty());
    EXPECT_TRUE(read("UPPER.PLS", "File1=a.mp3\n").empty());
    EXPECT_TRUE(read("list.txt", "a.mp3\n").empty());
    // An .m3u's "File1=" line is a path like any other.
    EXPECT_EQ(read("odd.m3u", "File1=a.mp3\n").size(), 1u);
}

TEST_F(PlaylistTest, MissingPlaylistListsNothingAndSaysSo) {
    // A FIFO named like a playlist is refused at once instead of blocking.
    ASSERT_EQ(mkfifo((dir_ + "/pipe.m3u").c_str(), 0600), 0);
    for (const std::string& path : {dir_ + "/gone.m3u", std::string("<N/A>"), dir_ + "/pipe.m3u"}) {
        ::testing::internal::CaptureStderr();
        int n = 0;
        EXPECT_TRUE(readPath(path, &n).empty());
        EXPECT_EQ(n, -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fail to open filename file !\n");
    }
}

TEST_F(PlaylistTest, OverlongLinesAreOneSkippedEntryAndTextIsMadeValid) {
    // A line longer than the limit is one entry, skipped, however long it is:
    // never cut into pieces that each become an entry.
    const std::string justFits(kPlaylistLineBytes - 4, 'a');
    ::testing::internal::CaptureStderr();
    const auto rows = read("long.m3u",
                           "\xEF\xBB\xBF#EXTM3U\n" +  // a UTF-8 byte-order mark is no entry
                               std::string(600, 'b') + "\n" + justFits + ".mp3\r\n" +
                               std::string(5 << 20, 'c') + "\n" +          // 5 MB on one line
                               "caf\xE9.mp3\n" +                           // Latin-1, not UTF-8
                               std::string(kPlaylistLineBytes + 1, 'd'));  // no line end
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, dir_ + "/" + justFits + ".mp3");
    EXPECT_EQ(rows[0].ordinal, 0);
    EXPECT_EQ(rows[1].path, dir_ + "/caf\xC3\xA9.mp3");
    EXPECT_EQ(rows[1].ordinal, 1);
    EXPECT_NE(said.find("line 2 is longer than 499 bytes; skipped"), std::string::npos) << said;
    EXPECT_NE(said.find("line 4 is longer"), std::string::npos) << said;
    EXPECT_NE(said.find("line 6 is longer"), std::string::npos) << said;
}

TEST_F(PlaylistTest, OnlyEntriesInsideASharedFolderAreServed) {
    fs::create_directories(dir_ + "/Music/sub");
    fs::create_directories(dir_ + "/Other");
    writeBytes(dir_ + "/Music/a.mp3", "x");
    writeBytes(dir_ + "/Other/b.mp3", "x");
    fs::create_symlink(dir_ + "/Other/b.mp3", dir_ + "/Music/link.mp3");
    fs::create_symlink("/etc", dir_ + "/Music/etc");
    const std::vector<std::string> roots = {dir_ + "/Music/"};
    const struct {
        std::string path;
        bool served;
    } cases[] = {
        {dir_ + "/Music/a.mp3", true},
        {dir_ + "/Music/sub/missing.mp3", true},  // judged by its text
        {dir_ + "/Music/sub/../a.mp3", true},
        {dir_ + "/Music/../Other/b.mp3", false},
        {dir_ + "/Music/../../../../etc/passwd", false},
        {"/etc/shadow", false},
        {dir_ + "/Music/link.mp3", false},  // a link out of the share
        {dir_ + "/Music/etc/passwd", false},
        {dir_ + "/Music", false},  // the folder itself is no file of it
        {dir_ + "/Musical/a.mp3", false},
        {"C:/Music/a.mp3", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaylistEntryServed(c.path, roots), c.served) << c.path;
    EXPECT_FALSE(PlaylistEntryServed(dir_ + "/Music/a.mp3", {}));
}

}  // namespace
}  // namespace velloran::browser
