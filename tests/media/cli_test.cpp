// velloran-cli probe and tags, run as a user runs them.
#include "common/generated_media.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

// Holds the exit status (-1 when the process did not exit normally or could not be started), all
// of stdout, and stderr as read back from a file.
struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Wraps s in single quotes and turns each embedded quote into '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s' and the shell passes it as one argument.
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

// Runs the velloran-cli binary from the build directory through the shell. stderr is sent to a
// file in the test's temp dir, because popen only gives a pipe for stdout.
CliRun cli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = shellQuoted(std::string(VELLORAN_BIN_DIR) + "/velloran-cli");
    for (const auto& a : args) command += " " + shellQuoted(a);
    std::string errFile = dir.file("stderr.txt");
    command += " 2>" + shellQuoted(errFile);
    CliRun r;
    FILE* p = popen(command.c_str(), "r");
    // When popen fails, the run comes back with exit code -1 and the failure as its stderr text.
    if (!p) return {-1, "", "popen failed"};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // stderr is read only after pclose has waited for the process, so the file is complete.
    r.err = readAll(errFile);
    return r;
}

// Splits text at each '\n'. Text after the last newline is dropped, so the output of "a\nb" is one
// line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// The title holds double quotes, which the JSON output must escape and the entry output turns into
// single quotes. Neither output has an artist; the entry shows "Others" and the JSON shows null.
std::string taggedMp3() {
    return id3Tag(3, {id3Frame(3, "TIT2", "\0Old \"title\""s), id3Frame(3, "TALB", "\0Album"s),
                      id3Frame(3, "TCON", "\0(17)"s)}) +
           mpegFrames(4);
}

// Each test gets its own TempDir, so files written by one test never appear in another.
class Cli : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Cli, ProbePrintsOneJsonObjectPerFile) {
    std::string mp3 = dir.write("song.mp3", taggedMp3());
    std::string wav = dir.write(
        "sound.dat",
        riffChunk("RIFF", "WAVE" + wavFmt(1, 2, 44100, 176400, 16) + dataChunkHeader(1764000)) +
            std::string(1764000, '\0'));
    // "--probe" comes before the second path only. The mp3 is matched by its extension and the
    // .dat file by its content.
    CliRun r = cli(dir, {"probe", mp3, "--probe", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    // rfind(prefix, 0) == 0 is a starts-with test. It pins the order of the leading keys and the
    // parser chosen for the mp3.
    EXPECT_EQ(out[0].rfind("{\"path\":" + std::string("\"") + mp3 +
                               "\",\"parser\":\"ParseMpegAudio\","
                               "\"code\":0,\"formatName\":\"MP3_ID3v2\",\"formatCode\":517,"
                               "\"containerId\":16,\"signatureFound\":\"Y\",\"WIDTH\":0,",
                           0),
              0u)
        << out[0];
    // These keys are only looked for somewhere in the line. ARTIST is null with no artist frame,
    // the title's quotes are JSON-escaped, and DATETIME is the last key because it closes the
    // object.
    for (const char* part : {"\"BITRATE\":128,", "\"SAMPLERATE\":44100,", "\"FLASH\":78,",
                             "\"ALBUM\":\"Album\",", "\"ARTIST\":null,", "\"GENRE\":\"Rock\",",
                             "\"TITLE\":\"Old \\\"title\\\"\",", "\"DATETIME\":\"\"}"}) {
        EXPECT_NE(out[0].find(part), std::string::npos) << part << " in " << out[0];
    }
    // --probe chooses by content: a wave file whatever its extension.
    EXPECT_NE(out[1].find("\"parser\":\"ParseWav\",\"code\":0"), std::string::npos) << out[1];
    // 1764000 bytes at 176400 bytes per second give the 10 seconds.
    EXPECT_NE(out[1].find("\"LENGTHPS\":10,"), std::string::npos) << out[1];
}

TEST_F(Cli, ProbeEntryShowsWhatThePagesShow) {
    std::string mp3 = dir.write("song.mp3", taggedMp3());
    CliRun r = cli(dir, {"probe", "--entry", "audio", mp3});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The entry output replaces the title's double quotes with single quotes, fills "Others" and
    // "<N/A>" for fields that are missing, and reports returned 1, ok 1.
    EXPECT_EQ(r.out, "{\"path\":\"" + mp3 +
                         "\",\"entry\":\"audio\",\"returned\":1,\"ok\":1,\"message\":\"<N/A>\","
                         "\"title\":\"Old 'title'\",\"album\":\"Album\",\"artist\":\"Others\","
                         "\"genre\":\"Rock\",\"comment\":\"<N/A>\",\"bitrate\":128}\n");
    std::string bad = dir.write("clip.avi", "not a video");
    r = cli(dir, {"probe", "--entry", "video", bad});
    EXPECT_EQ(r.exitCode, 1);
    // The invalid AVI makes the run exit with 1, and the entry's failure text is printed on
    // stdout.
    EXPECT_NE(r.out.find("\"ok\":0,\"message\":\"Is not a avi file\""), std::string::npos);

    // An entry given a file of another kind fails instead of showing the
    // defaults it would fill for a name it does not read.
    std::string jpeg = dir.write("photo.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
    // Each row pairs an entry with a file of another kind. The run must fail with exit 1 and name
    // the entry and extension.
    const struct {
        const char* entry;
        std::string file;
        const char* message;
    } others[] = {
        {"video", jpeg, "the video entry reads no .jpg files"},
        {"image", mp3, "the image entry reads no .mp3 files"},
        {"audio", jpeg, "the audio entry reads no .jpg files"},
    };
    for (const auto& o : others) {
        r = cli(dir, {"probe", "--entry", o.entry, o.file});
        EXPECT_EQ(r.exitCode, 1) << o.entry;
        EXPECT_NE(r.out.find(std::string("\"ok\":0,\"message\":\"") + o.message + "\""),
                  std::string::npos)
            << r.out;
        // "720*480" is the video entry's default resolution. Its absence shows that no defaults
        // were printed for the file of the wrong kind.
        EXPECT_EQ(r.out.find("720*480"), std::string::npos) << r.out;
    }
}

TEST_F(Cli, ProbeFailuresAndUsage) {
    std::string mp3 = dir.write("song.mp3", taggedMp3());
    // A missing file is reported on stderr and makes the exit code 1, but the readable mp3 after
    // it still gets its own line.
    CliRun r = cli(dir, {"probe", dir.file("missing.mp3"), mp3});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read " + dir.file("missing.mp3")), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.out).size(), 1u);

    std::string text = dir.write("notes.txt", "plain text, no media");
    r = cli(dir, {"probe", text});
    EXPECT_EQ(r.exitCode, 1);
    // When no parser takes the file, the line still appears, with parser null and code -1.
    EXPECT_NE(r.out.find("\"parser\":null,\"code\":-1"), std::string::npos) << r.out;

    // Usage errors exit with 2: no path, an unknown entry name, or an unknown option.
    EXPECT_EQ(cli(dir, {"probe"}).exitCode, 2);
    EXPECT_EQ(cli(dir, {"probe", "--entry", "sound", mp3}).exitCode, 2);
    EXPECT_EQ(cli(dir, {"probe", "--bogus", mp3}).exitCode, 2);
}

TEST_F(Cli, TagsRewritesGivenFieldsAndKeepsTheOthers) {
    std::string original = taggedMp3();
    std::string mp3 = dir.write("song.mp3", original);
    // The title is UTF-8 (a euro sign), and the output below shows it kept byte for byte. Fields
    // not given (album, genre) keep their old values.
    CliRun r = cli(dir, {"tags", mp3, "--title", "Nouveau \xE2\x82\xAC", "--year", "2024"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"path\":\"" + mp3 +
                         "\",\"title\":\"Nouveau \xE2\x82\xAC\",\"artist\":null,"
                         "\"album\":\"Album\",\"genre\":\"Rock\",\"comment\":null,"
                         "\"year\":\"2024\"}\n");
    std::string after = readAll(mp3);
    // The four audio frames at the end of the file are identical after the tag is rewritten.
    EXPECT_EQ(after.substr(after.size() - mpegFrames(4).size()), mpegFrames(4));

    std::string wav = dir.write("a.wav", riffWave({wavFmt(1, 2, 44100, 176400, 16)}));
    r = cli(dir, {"tags", wav, "--title", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not an MPEG audio file"), std::string::npos) << r.err;
    // A refused file is left exactly as it was.
    EXPECT_EQ(readAll(wav), riffWave({wavFmt(1, 2, 44100, 176400, 16)}));

    // A missing file exits with 1. No path, an option with no value, or an unknown option all exit
    // with 2.
    EXPECT_EQ(cli(dir, {"tags", dir.file("missing.mp3"), "--title", "x"}).exitCode, 1);
    EXPECT_EQ(cli(dir, {"tags"}).exitCode, 2);
    EXPECT_EQ(cli(dir, {"tags", mp3, "--title"}).exitCode, 2);
    EXPECT_EQ(cli(dir, {"tags", mp3, "--rating", "5"}).exitCode, 2);
}

TEST_F(Cli, TagsChangesOnlyWhatItIsGivenAndSaysWhyItRefuses) {
    // A multi-value artist and an unknown frame survive a genre change.
    const std::string artist = id3Frame(4, "TPE1",
                                        "\x03"
                                        "A\0B"s);
    const std::string future = id3Frame(4, "ZZZZ", "\x01\x02"s);
    std::string mp3 = dir.write("multi.mp3", id3Tag(4, {artist, future}) + mpegFrames(4));
    CliRun r = cli(dir, {"tags", mp3, "--genre", "Rock"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string after = readAll(mp3);
    // The ID3 header takes the first 10 bytes. The artist frame and the unknown frame must follow
    // it in their old order with their old bytes after only the genre was changed.
    EXPECT_EQ(after.substr(10, artist.size() + future.size()), artist + future);

    // --year takes a year; nothing is written otherwise.
    std::string before = readAll(mp3);
    // An invalid --year is refused with exit 2 before anything is written, so the file bytes stay
    // the same.
    r = cli(dir, {"tags", mp3, "--year", "last year"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--year takes a year of four digits"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(mp3), before);

    // A tag it does not fully understand: refused (exit 3), with the reason.
    std::string odd =
        "ID3\x03\0\x10"s + synchsafe(14) + id3Frame(3, "TIT2", "\0Odd"s) + mpegFrames(4);
    std::string oddPath = dir.write("odd.mp3", odd);
    r = cli(dir, {"tags", oddPath, "--title", "x"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("flag 0x10, which ID3v2.3 does not define"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(oddPath), odd);
}

// MPEG-2 video in transport streams of some megabytes, with MPEG audio or
// AC-3: the content probe prints the video parser's values, not the audio
// that a sync word inside the packets would make of them.
TEST_F(Cli, ProbeReadsTransportStreamsAsVideo) {
    // Each row pairs a generated file with the width and height the video parser should report for
    // it.
    const struct {
        const char* file;
        const char* size;
    } cases[] = {{"mpeg2-mp2.ts", "352,\"HEIGHT\":288,"},
                 {"mpeg2-ac3.ts", "480,\"HEIGHT\":360,"},
                 {"mpeg2-mp2.m2ts", "352,\"HEIGHT\":288,"}};
    std::vector<std::string> args = {"probe", "--probe"};
    for (const auto& c : cases) args.push_back(testmedia::generatedMedia(c.file));
    CliRun r = cli(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    // The probe prints one line per path, in the order the paths were given, so out[i] belongs to
    // cases[i].
    ASSERT_EQ(out.size(), std::size(cases)) << r.out;
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        // Video values plus a 48000 Hz sample rate show that the video parser filled the audio
        // fields as well, and that no audio parser took over the file.
        for (const std::string& part :
             {"\"parser\":\"ParseMpegVideo\",\"code\":0,\"formatName\":\"MPEG\","s,
              "\"WIDTH\":"s + cases[i].size, "\"VIDEOCODEC\":\"Mpeg-2 TS\","s,
              "\"SAMPLERATE\":48000,"s}) {
            EXPECT_NE(out[i].find(part), std::string::npos) << part << " in " << out[i];
        }
    }
}

// Every generated file, and every file of the shared corpus where it is
// present, through one probe run: one JSON line each.
TEST_F(Cli, EveryMediaFileGoesThroughProbe) {
    std::vector<std::string> args = {"probe"};
    for (const auto& recipe : testmedia::recipes()) {
        std::string path = testmedia::generatedMedia(recipe.name);
        // Paths that come back empty are skipped, and the ASSERT below then requires that none of
        // them were empty.
        if (!path.empty()) args.push_back(path);
    }
    ASSERT_EQ(args.size(), testmedia::recipes().size() + 1);
    const bool corpus = testmedia::corpusPresent();
    if (corpus) {
        const std::string root = testmedia::corpusDir();
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            std::string rel = std::filesystem::relative(e.path(), root).string();
            // Only regular files inside a subfolder are taken. rel.rfind("raw/", 0) is non-zero
            // when rel does not start with raw/, so the raw folder is left out, as in corpus_test.
            if (e.is_regular_file() && rel.find('/') != std::string::npos && rel.rfind("raw/", 0))
                args.push_back(e.path().string());
        }
        // More than 500 files shows that the corpus was really walked.
        ASSERT_GT(args.size(), 500u);
    }
    CliRun r = cli(dir, args);
    // Every generated file is media; some corpus files are no media at all.
    EXPECT_EQ(r.exitCode, corpus ? 1 : 0) << r.err;
    auto out = lines(r.out);
    // Every path gets one line, even those that fail, so the count is args minus the "probe" word.
    ASSERT_EQ(out.size(), args.size() - 1) << r.err;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].rfind("{\"path\":", 0), 0u) << out[i];
        // A last character of '}' shows that no line was cut short, even for corpus files that are
        // not media.
        EXPECT_EQ(out[i].back(), '}') << args[i + 1];
    }
}

}  // namespace
}  // namespace velloran::media
