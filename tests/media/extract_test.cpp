/*
 * Tests the entry functions that fill MediaFileInfo sections (audio, video and image), along with
 * ParseAudioByExtension, ProbeMediaFile and the parser table. Each test writes files into a fresh
 * TempDir, mostly mp3 files built from ID3 frames followed by MPEG frames, then reads the filled
 * fields back through their getters. The cases cover how the tag texts are adapted (double quotes
 * turned into single quotes, lengths cut, "Others" and "<N/A>" defaults, the file name as title)
 * and the failure texts of each extension. They also check which parser each extension or content
 * is sent to.
 */
#include "media/extract.h"
#include "media/parsers.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

class Extract : public ::testing::Test {
  protected:
    TempDir dir;
    // Returns an ID3v2.3 tag of the given frames followed by four MPEG frames, so the audio side
    // is always readable.
    std::string mp3WithTags(const std::vector<std::string>& frames) {
        return id3Tag(3, frames) + mpegFrames(4);
    }
};

TEST_F(Extract, AudioEntryFillsTheSectionFromTheTags) {
    std::string path = dir.write(
        "song.mp3",
        mp3WithTags({id3Frame(3, "TIT2", "\0Say \"hi\""s), id3Frame(3, "TPE1", "\0The \"Band\""s),
                     id3Frame(3, "COMM", "\0eng\0" + std::string(500, 'c'))}));
    MediaFileInfo m;
    EXPECT_EQ(ExtractAudioInfo(&m, path, ".MP3"), 1);
    EXPECT_EQ(m.audio.ok, 1u);
    EXPECT_EQ(m.audio.getTitle(), "Say 'hi'");
    EXPECT_EQ(m.audio.getArtist(), "The 'Band'");
    EXPECT_EQ(m.audio.getAlbum(), "Others");
    EXPECT_EQ(m.audio.getGenre(), "Others");
    EXPECT_EQ(m.audio.getComment(), std::string(448, 'c'));
    EXPECT_EQ(m.audio.getBitrate(), 128u);
    EXPECT_EQ(m.audio.getMessage(), "<N/A>");
}

TEST_F(Extract, CommentsOf448And449CharactersAreKeptWhole) {
    for (size_t n : {448u, 449u, 450u}) {
        std::string path =
            dir.write("c.mp3", mp3WithTags({id3Frame(3, "COMM", "\0eng\0" + std::string(n, 'x'))}));
        MediaFileInfo m;
        ExtractAudioInfo(&m, path, ".mp3");
        // 448 and 449 characters come back whole, while 450 is cut down to 448.
        EXPECT_EQ(m.audio.getComment().size(), n == 450 ? 448u : n) << n;
    }
}

TEST_F(Extract, TitleFallsBackToTheFileNameAndLongTagsAreCut) {
    std::string path = dir.write("no title.mp3", mpegFrames(4));
    MediaFileInfo m;
    ExtractAudioInfo(&m, path, ".mp3");
    EXPECT_EQ(m.audio.getTitle(), "no title.mp3");
    EXPECT_EQ(m.audio.getComment(), "<N/A>");

    // With an ID3v1 tag whose fields are all empty, the title still falls back to the file name.
    // Genre 0 comes out as "Blues".
    path = dir.write("blank v1.mp3", mpegFrames(4) + id3v1("", "", "", "", "", 0));
    ExtractAudioInfo(&m, path, ".mp3");
    EXPECT_EQ(m.audio.getTitle(), "blank v1.mp3");
    EXPECT_EQ(m.audio.getGenre(), "Blues");

    std::string longAlbum(100, 'a');
    path = dir.write("long.mp3", mp3WithTags({id3Frame(3, "TALB", "\0" + longAlbum)}));
    ExtractAudioInfo(&m, path, ".mp3");
    // A 100-character album is cut down to 79 characters.
    EXPECT_EQ(m.audio.getAlbum(), std::string(79, 'a'));
}

TEST_F(Extract, AudioFailuresGiveTheirTextAndDefaults) {
    struct Case {
        const char* name;
        const char* ext;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a.wav", ".wav", "not a wave file at all, no.............................",
         "Is not a wav file"},
        {"a.aiff", ".aiff", std::string(40, 'x'), "Is not a aif file"},
        {"a.mp2", ".mp2", std::string(40, 'x'), "Is not a mpeg audio file"},
        {"a.asf", ".asf", std::string(40, 'x'), "Is not a wma file"},
        {"a.ogg", ".ogg", std::string(40, 'x'), "Is not a ogg file"},
    };
    for (const Case& c : cases) {
        std::string path = dir.write(c.name, c.bytes);
        MediaFileInfo m;
        // The comment is set beforehand to show that a failed parse leaves it alone, while title,
        // artist and bitrate are set to their failure values.
        m.audio.comment.set("kept");
        ExtractAudioInfo(&m, path, c.ext);
        EXPECT_EQ(m.audio.ok, 0u) << c.name;
        EXPECT_EQ(m.audio.getMessage(), c.message);
        EXPECT_EQ(m.audio.getTitle(), c.name);
        EXPECT_EQ(m.audio.getArtist(), "Others");
        EXPECT_EQ(m.audio.getBitrate(), 0u);
        EXPECT_EQ(m.audio.getComment(), "kept");  // left as it was
    }
}

TEST_F(Extract, LpcmUnknownExtensionsStreamsAndMissingFiles) {
    MediaFileInfo m;
    std::string path = dir.write("a.lpcm", "anything");
    ExtractAudioInfo(&m, path, ".lpcm");
    EXPECT_EQ(m.audio.ok, 1u);
    // An .lpcm file is reported as read, with bitrate 1411, whatever its bytes are.
    EXPECT_EQ(m.audio.getBitrate(), 1411u);

    MediaFileInfo u;
    u.audio.ok = 0;
    path = dir.write("a.flac", "fLaC");
    EXPECT_EQ(ExtractAudioInfo(&u, path, ".flac"), 1);
    // The call still returns 1 and the title still comes from the file name, but ok stays at the 0
    // it was set to.
    EXPECT_EQ(u.audio.ok, 0u);  // an extension in no row is not a failure
    EXPECT_EQ(u.audio.getTitle(), "a.flac");

    MediaFileInfo s;
    // For a stream URL, the title comes from the stem of the path in the fourth argument ("radio"
    // from "/stations/radio.mp3"), and nothing is read from the URL itself.
    EXPECT_EQ(ExtractAudioInfo(&s, "http://radio.example/live", ".mp3", "/stations/radio.mp3"), 1);
    EXPECT_EQ(s.audio.getTitle(), "radio");
    EXPECT_EQ(s.audio.getAlbum(), "Others");
    EXPECT_EQ(s.audio.getBitrate(), 0u);

    MediaFileInfo missing;
    EXPECT_EQ(ExtractAudioInfo(&missing, dir.file("gone.mp3"), ".mp3"), 0);
    EXPECT_EQ(missing.audio.getTitle(), "<N/A>");
    // A missing file and a folder both return 0, and the missing file's title is "<N/A>", not its
    // name.
    EXPECT_EQ(ExtractAudioInfo(&missing, dir.path(), ".mp3"), 0);  // a folder is no file
}

TEST_F(Extract, ParseAudioByExtensionChoosesTheParser) {
    // One whole 1792-byte sync frame (448 kbit/s at 48 kHz).
    std::string ac3 = "\x0B\x77\x00\x00\x1E\x40\xE0"s + std::string(1792 - 7, '\0');
    struct Case {
        const char* ext;
        std::string bytes;
        int code;
        const char* parser;
    } cases[] = {
        {".ac3", ac3, kParseOk, "ParseAc3"},
        {".aac", ac3, kParseOk, "ParseAc3"},
        {".aac", std::string(3000, 'x'), kParseNotThisFormat, "ParseAc3"},
        {".MP3", mpegFrames(3), kParseOk, "ParseMpegAudio"},
        {".lpcm", "", kParseOk, "ParseAudioByExtension"},
        {".xyz", mpegFrames(3), kParseNotThisFormat, nullptr},
    };
    // The parser name is reported even when that parser rejects the data. It stays null only when
    // no parser is chosen for the extension. For .lpcm the name is ParseAudioByExtension itself.
    for (const Case& c : cases) {
        MediaInfo info;
        InitMediaInfo(&info);
        MediaFile file(c.bytes);
        const char* parser = nullptr;
        EXPECT_EQ(ParseAudioByExtension(&info, &file, 0, c.ext, &parser), c.code) << c.ext;
        if (c.parser)
            EXPECT_STREQ(parser, c.parser);
        else
            EXPECT_EQ(parser, nullptr);
    }
}

TEST_F(Extract, ReadAudioTagsLowersTheTitleAndDefaultsTheAlbum) {
    std::string path = dir.write("Tune.mp3", mp3WithTags({id3Frame(3, "TIT2", "\0MiXed \xC4"s),
                                                          id3Frame(3, "TCON", "\0(8)"s)}));
    AudioRow row;
    EXPECT_EQ(ReadAudioTags(path, ".mp3", &row), 1);
    // The title is lowered, and its non-ASCII byte comes back as UTF-8 bytes. The album defaults
    // to "Others" and the path is the one given.
    EXPECT_EQ(row.title, "mixed \xC3\xA4");
    EXPECT_EQ(row.genre, "Jazz");
    EXPECT_EQ(row.artist, "Others");
    EXPECT_EQ(row.album, "Others");
    EXPECT_EQ(row.bitrate, 128u);
    EXPECT_EQ(row.path, path);
}

TEST_F(Extract, VideoAndImageEntriesOfUnknownExtensionsAndFailures) {
    std::string path = dir.write("clip.xyz", "data");
    MediaFileInfo m;
    ExtractVideoInfo(&m, path, ".xyz");
    // An unknown video extension is reported as read with defaults: resolution 720*480, duration
    // "0", and the file name as title.
    EXPECT_EQ(m.video.getResolution(), "720*480");
    EXPECT_EQ(m.video.getDuration(), "0");
    EXPECT_EQ(m.video.ok, 1);
    EXPECT_EQ(m.video.getTitle(), "clip.xyz");

    // A failed parse: the texts of the entries, whatever the parser.
    path = dir.write("clip.wmv", std::string(100, 'x'));
    ExtractVideoInfo(&m, path, ".wmv");
    EXPECT_EQ(m.video.ok, 0);
    EXPECT_EQ(m.video.getMessage(), "Is not a wmv file");
    // A failed parse still leaves the default width of 720.
    EXPECT_EQ(m.video.width, 720u);

    ExtractImageInfo(&m, dir.file("missing.gif"), ".gif");
    EXPECT_EQ(m.image.ok, 0u);
    // A missing image file fails with the text shown for .gif files, "<NULL>" as its date, and
    // "Others" in slot G.
    EXPECT_EQ(m.image.getMessage(), "Is not a jif file");
    EXPECT_EQ(m.image.getDateTime(), "<NULL>");
    EXPECT_EQ(m.image.getTitle(), "missing.gif");
    EXPECT_EQ(m.image.getSlotG(), "Others");
}

TEST_F(Extract, WmvDurationFromSizeAndBitrate) {
    std::string file =
        asfHeader({asfFileProperties(0, 1, 80000), asfVideoStream(320, 240, "WMV2")});
    file.resize(100000, '\0');  // 100000 * 8 / 80000 = 10 s
    std::string path = dir.write("v.wmv", file);
    MediaFileInfo m;
    ExtractVideoInfo(&m, path, ".WMV");
    EXPECT_EQ(m.video.ok, 1);
    EXPECT_EQ(m.video.getResolution(), "320*240");
    // The bitrate is 80000 / 1000 = 80, and the duration is given as hours:minutes:seconds.
    EXPECT_EQ(m.video.getBitrate(), 80);
    EXPECT_EQ(m.video.getDuration(), "00:00:10");
}

TEST_F(Extract, ProbeTriesStrongSignaturesFirstBySizeClass) {
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        const char* parser;
    } cases[] = {
        {"5 MiB wave",
         riffChunk("RIFF", "WAVE" + wavFmt(1, 2, 44100, 176400, 16) + dataChunkHeader(5 << 20)) +
             std::string(5 << 20, '\0'),
         kParseOk, "ParseWav"},
        {"500 kB mp3", mpegFrames(1200), kParseOk, "ParseMpegAudio"},
        {"ogg", oggPage(0, 0, {vorbisId(2, 44100, 128000)}) + oggPage(0, 1, {"\x03vorbis"}),
         kParseOk, "ParseOgg"},
        {"wma", asfHeader({asfAudioStream(0x161, 2, 44100, 16000, 16)}), kParseOk, "ParseWma"},
        {"wmv", asfHeader({asfVideoStream(32, 32, "WMV1")}), kParseOk, "ParseWmv"},
        {"random text", std::string(3000, 'q'), kParseNotThisFormat, nullptr},
        {"empty", "", kParseNotThisFormat, nullptr},
    };
    // The parser name reported by ProbeMediaFile is checked along with the code. Random text and
    // an empty file end with no parser at all.
    for (const Case& c : cases) {
        MediaInfo info;
        InitMediaInfo(&info);
        MediaFile file(c.bytes);
        const char* parser = nullptr;
        EXPECT_EQ(ProbeMediaFile(&info, &file, &parser), c.code) << c.name;
        if (c.parser)
            EXPECT_STREQ(parser, c.parser) << c.name;
        else
            EXPECT_EQ(parser, nullptr) << c.name;
    }
}

TEST(ParserTable, NamesAreUniqueAndLookupsWork) {
    auto all = allParsers();
    for (size_t i = 0; i < all.size(); ++i) {
        // Comparing addresses checks that each name finds its own table entry, which can only hold
        // when the names are unique.
        EXPECT_EQ(findParser(all[i].name), &all[i]);
    }
    EXPECT_EQ(findParser("ParseNothing"), nullptr);
    MediaInfo info;
    InitMediaInfo(&info);
    MediaFile file(std::string_view("x"));
    EXPECT_EQ(runParser("ParseNothing", &info, &file, 0), kParseNotThisFormat);
    for (const auto& p : all) {
        if (!p.parse) continue;
        // Each parser refuses a null info or a null file with kParseNotThisFormat.
        EXPECT_EQ(p.parse(nullptr, &file, 0), kParseNotThisFormat) << p.name;
        EXPECT_EQ(p.parse(&info, nullptr, 0), kParseNotThisFormat) << p.name;
    }
}

}  // namespace
}  // namespace velloran::media
