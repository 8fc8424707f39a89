// velloran-cli browse on a tree scanned with velloran-cli add, in a temporary
// program folder with the shipped configuration and language files.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include "common/generated_media.h"

#include "common/tagged_mp3.h"
#include "e2e/support/files.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;

// An MPEG-1 layer III file (three 128 kbit/s frames) with an ID3v2.3 tag.
std::string mp3(const std::string& title, const std::string& artist, const std::string& album,
                const std::string& genre) {
    // Year and comment stay empty, so the tag holds only the frames of the four texts given;
    // taggedMp3 writes no tag at all when all four are empty.
    return velloran::testing::taggedMp3({title, artist, album, genre, {}, {}});
}

// The lines of a group listing, lower-cased and sorted, joined by blanks:
// whether the catalogue stores the placeholder "Others" lowered or not does
// not matter here.
std::string groups(const std::string& listing) {
    // Splits on '\n' only: text after the last newline is never pushed, and an empty listing gives
    // "".
    std::vector<std::string> lines;
    std::string line;
    for (char c : listing) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            // Passes the byte through unsigned char first, because std::tolower on a negative char
            // value (bytes above 127) is undefined.
            line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // Sorting makes the result independent of the order the catalogue lists its groups in:
    // "Rock\nOthers\nJazz\n" becomes "jazz others rock".
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
}

// The outcome of one velloran-cli run: the exit code, or -1 when the process did not exit
// normally, and all it wrote to stdout and stderr.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// Each test gets its own temporary root holding a platform root, a program folder and a media tree
// of three tagged tracks, a playlist, a film with two companion files and a photo; nothing is in
// the catalogue until a test calls addBoth.
class BrowseCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X's in place, so after the call pattern holds the name of the
        // folder it made.
        char pattern[] = "/tmp/velloran-e2e-browse-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "platform");
        // setenv changes the environment of the whole test process, so every velloran-cli that cli
        // starts inherits this test's platform root.
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        const fs::path res = VELLORAN_RES_DIR;
        fs::create_directories(root_ / "program");
        // Copies the language folder, language.ini and consumer.ini from the resources into the
        // program folder that each run names with --dir.
        fs::copy(res / "language", root_ / "program/language", fs::copy_options::recursive);
        fs::copy_file(res / "language.ini", root_ / "program/language.ini");
        fs::copy_file(res / "consumer.ini", root_ / "program/consumer.ini");

        put(music("a.mp3"), mp3("Alpha", "Ann", "First", "Rock"));
        put(music("b.mp3"), mp3("Beta", "Bob", "Second", "Jazz"));
        // Same artist, album and genre as a.mp3 but spelled in other cases: the group listings
        // still show one group for each, while file rows keep each file's own spelling.
        put(music("Live/c.mp3"), mp3("Gamma", "ANN", "first", "rock"));
        // The playlist names b.mp3 relative to its own folder and c.mp3 by absolute path, with
        // blanks before the second #EXTINF, so both path forms and an indented directive must be
        // read.
        put(music("party.m3u"), "#EXTM3U\n#EXTINF:1,Beta\nb.mp3\n  #EXTINF:1,Gamma\n" +
                                    music("Live/c.mp3").string() + "\n");
        // Real encoded files from generatedMedia: the photo's 100x68 size and its 2008:05:30
        // 15:56:01 date, set by the photo.jpg recipe, show up in FileListsWithTheirColumns.
        put(root_ / "media/Films/film.avi", slurp(velloran::testmedia::generatedMedia("clip.avi")));
        put(root_ / "media/Films/film.srt");
        put(root_ / "media/Films/film.lrc");
        put(root_ / "media/Pictures/2019/c.jpg",
            slurp(velloran::testmedia::generatedMedia("photo.jpg")));
    }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Gives the same path both for writing a track and for the File Name column the tests expect.
    fs::path music(const std::string& name) const { return root_ / "media/Music" / name; }

    // The binary path is quoted here but args are not: callers quote their own paths. --dir always
    // comes after args, output goes to files in the root, and stdin comes from /dev/null so the
    // program cannot wait for input.
    CliRun cli(const std::string& args) {
        const std::string command = "'" VELLORAN_BIN_DIR "/velloran-cli' " + args + " --dir '" +
                                    (root_ / "program").string() + "' >'" +
                                    (root_ / "out").string() + "' 2>'" + (root_ / "err").string() +
                                    "' </dev/null";
        const int status = std::system(command.c_str());
        CliRun r;
        // WEXITSTATUS is meaningful only when WIFEXITED holds; a run killed by a signal reports
        // -1.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(root_ / "out");
        r.err = slurp(root_ / "err");
        return r;
    }
    // Shares the three media folders one by one as separate shared folders. An ASSERT in a void
    // helper returns only from the helper, so the calling test goes on after a failed add.
    void addBoth() {
        ASSERT_EQ(cli("add '" + (root_ / "media/Music").string() + "' --quiet").code, 0);
        ASSERT_EQ(cli("add '" + (root_ / "media/Pictures").string() + "' --quiet").code, 0);
        ASSERT_EQ(cli("add '" + (root_ / "media/Films").string() + "' --quiet").code, 0);
    }
    // The path is single-quoted as one argument so names with blanks such as "All Tracks" get
    // through the shell; a nonzero exit is recorded as a failure, yet the output is still
    // returned.
    std::string browse(const std::string& path, const std::string& flags = {}) {
        CliRun r = cli("browse '" + path + "' " + flags);
        EXPECT_EQ(r.code, 0) << path << ": " << r.err;
        return r.out;
    }

    fs::path root_;
};

TEST_F(BrowseCliTest, TreeOfTheTaggedTracks) {
    addBoth();
    // With no path browse lists the roots; an entry ending in '/' is one that can be opened
    // further.
    CliRun roots = cli("browse");
    ASSERT_EQ(roots.code, 0) << roots.err;
    EXPECT_EQ(roots.out, "Movie/\nMusic/\nPhoto/\nOnlineMedia\n");  // the shipped brand: HALMERIX
    EXPECT_EQ(browse("Music"), "All Tracks\nPlaylists/\nGenres/\nArtists/\nAlbums/\nFolders/\n");
    EXPECT_EQ(browse("Movie"), "All Videos\nFolders/\n");
    EXPECT_EQ(browse("Movie/Folders"), "Films\n");
    // The playlist adds the placeholder group of rows without tags.
    EXPECT_EQ(groups(browse("Music/Genres")), "jazz others rock");
    EXPECT_EQ(groups(browse("Music/Artists")), "ann bob others");
    EXPECT_EQ(groups(browse("Music/Albums")), "first others second");
    EXPECT_EQ(browse("Music/Playlists"), "party.m3u\n");
    // --json writes one object per entry; the playlist reports expandable false here though its
    // entries can be listed by browsing into it.
    EXPECT_EQ(browse("Music/Playlists", "--json"),
              "{\"name\":\"party.m3u\",\"expandable\":false}\n");
    EXPECT_EQ(browse("Music/Folders/Music"), "Live\n");
    EXPECT_EQ(browse("Photo/Folders"), "Pictures/\n");
    EXPECT_EQ(browse("OnlineMedia"), "");
}

TEST_F(BrowseCliTest, FileListsWithTheirColumns) {
    addBoth();
    const std::string header =
        "Title\tGenre\tArtist\tAlbum\tBitrate\tOwner\tYear\tPlaylist\tComments\tFile Name\n";
    const std::string alpha = "Alpha\tRock\tAnn\tFirst\t128\t<N/A>\t<N/A>\t<N/A>\t<N/A>\t" +
                              music("a.mp3").string() + "\n";
    const std::string beta = "Beta\tJazz\tBob\tSecond\t128\t<N/A>\t<N/A>\t<N/A>\t<N/A>\t" +
                             music("b.mp3").string() + "\n";
    const std::string gamma = "Gamma\trock\tANN\tfirst\t128\t<N/A>\t<N/A>\t<N/A>\t<N/A>\t" +
                              music("Live/c.mp3").string() + "\n";
    // The genre path matches regardless of case: "rock" lists both the Rock and the rock track,
    // each row keeping its own spelling.
    EXPECT_EQ(browse("Music/Genres/rock"), header + alpha + gamma);
    EXPECT_EQ(browse("Music/All Tracks"), header + alpha + beta + gamma);
    // A playlist lists its entries in file order; a folder only its own files.
    EXPECT_EQ(browse("Music/Playlists/party.m3u"), header + beta + gamma);
    // Music/Folders/Music itself lists only "Live", but with --files it lists the folder's own
    // tracks, leaving out c.mp3 of Live.
    EXPECT_EQ(browse("Music/Folders/Music", "--files"), header + alpha + beta);
    EXPECT_EQ(browse("Music/Folders/Music/Live"), header + gamma);

    const std::string photo = browse("Photo/Folders/Pictures/2019");
    // Only the header is compared whole; the photo row is searched for from its title on, because
    // the path of the file follows at its end.
    EXPECT_EQ(photo.substr(0, photo.find('\n')),
              "Title\tAlbum\tResolution\tColor Depth\tDate Created\tComments\tOwner\tFile Name");
    EXPECT_NE(photo.find("c.jpg\tOthers\t100*68\t24\t2008:05:30 15:56:01\t<N/A>\t<N/A>\t"),
              std::string::npos)
        << photo;

    // In JSON each row is one object whose keys are the column headers, in header order.
    EXPECT_EQ(
        browse("Music/Playlists/party.m3u", "--json"),
        "{\"Title\":\"Beta\",\"Genre\":\"Jazz\",\"Artist\":\"Bob\",\"Album\":\"Second\","
        "\"Bitrate\":\"128\",\"Owner\":\"<N/A>\",\"Year\":\"<N/A>\",\"Playlist\":\"<N/A>\","
        "\"Comments\":\"<N/A>\",\"File Name\":\"" +
            music("b.mp3").string() +
            "\"}\n"
            "{\"Title\":\"Gamma\",\"Genre\":\"rock\",\"Artist\":\"ANN\",\"Album\":\"first\","
            "\"Bitrate\":\"128\",\"Owner\":\"<N/A>\",\"Year\":\"<N/A>\",\"Playlist\":\"<N/A>\","
            "\"Comments\":\"<N/A>\",\"File Name\":\"" +
            music("Live/c.mp3").string() + "\"}\n");
}

TEST_F(BrowseCliTest, RunsBesideTheControlPanelAndExplainsFailures) {
    // Before any add there is no catalogue: browse fails with exit 1, says ares.dll is missing,
    // and must not create that file.
    CliRun none = cli("browse Music");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("ares.dll is missing"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(root_ / "program/ares.dll"));

    addBoth();
    // The control panel holds "AVServer" while it runs; browsing only reads.
    bool existed = false;
    // panel lives to the end of the test, so the mutex stays held through every browse below.
    auto panel = velloran::platform::NamedMutex::create("AVServer", &existed);
    ASSERT_TRUE(panel);
    EXPECT_EQ(groups(browse("Music/Genres")), "jazz others rock");

    // A group that does not exist fails with exit 1 and names both the parent path and the missing
    // item.
    CliRun missing = cli("browse Music/Genres/blues");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Music/Genres has no item \"blues\""), std::string::npos)
        << missing.err;
    // Two paths are a usage error, which exits with 2 rather than 1.
    EXPECT_EQ(cli("browse Music Photo").code, 2);
}

}  // namespace
