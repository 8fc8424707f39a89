// Which audio parser claims which input: one table of fixtures named after
// what they hold, and random bytes and text that no strongly-signed parser
// may claim.
#include "media/extract.h"
#include "media/parsers.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

int codeOf(const char* parser, const std::string& bytes) {
    MediaInfo info;
    InitMediaInfo(&info);
    MediaFile file(bytes);
    return runParser(parser, &info, &file, 0);
}

TEST(Detection, FixturesByParser) {
    const std::string wav =
        riffChunk("RIFF", "WAVE" + wavFmt(1, 2, 44100, 176400, 16) + dataChunkHeader(400)) +
        std::string(400, '\0');
    const std::string zeroSizeChunk =
        riffChunk("RIFF", "WAVE" + riffChunk("junk", "") + wavFmt(1, 1, 8000, 16000, 16) +
                              dataChunkHeader(32)) +
        std::string(32, '\0');
    const std::string wma = asfHeader({asfAudioStream(0x161, 2, 44100, 16000, 16)});
    const std::string ogg = oggPage(0, 0, {vorbisId(1, 8000, 0)}) + oggPage(0, 1, {"\x03vorbis"});
    struct Case {
        const char* fixture;
        const std::string& bytes;
        const char* parser;
        int code;
    } cases[] = {
        {"pcm.wav", wav, "ParseWav", kParseOk},
        {"zero-size-chunk.wav", zeroSizeChunk, "ParseWav", kParseOk},
        {"pcm.wav", wav, "ParseAiff", kParseNotThisFormat},
        {"pcm.wav", wav, "ParseOgg", kParseNotThisFormat},
        {"pcm.wav", wav, "ParseWma", kParseNotThisFormat},
        {"audio.wma", wma, "ParseWma", kParseOk},
        {"audio.wma", wma, "ParseWmv", kParseNotThisFormat},
        {"audio.wma", wma, "ParseWav", kParseNotThisFormat},
        {"vorbis.ogg", ogg, "ParseOgg", kParseOk},
        {"vorbis.ogg", ogg, "ParseAsf", kParseNotThisFormat},
        {"vorbis.ogg", ogg, "ParseMpegAudio", kParseNotThisFormat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf(c.parser, c.bytes), c.code) << c.fixture << " " << c.parser;
    }
}

TEST(Detection, RandomBytesAndTextAreClaimedByNoStronglySignedParser) {
    std::mt19937 random(20240601);
    std::vector<std::string> inputs = {
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n"s + std::string(3000, 'x'),
        "#EXTM3U\n#EXTINF:123,Artist - Title\n/music/song.mp3\n",
        std::string(5000, '\0'),
    };
    for (int i = 0; i < 50; ++i) {
        std::string bytes(64 + random() % 8000, '\0');
        for (char& c : bytes) c = char(random());
        inputs.push_back(bytes);
    }
    for (const std::string& bytes : inputs) {
        for (const char* parser :
             {"ParseWav", "ParseAiff", "ParseWma", "ParseWmv", "ParseAsf", "ParseOgg"}) {
            EXPECT_LT(codeOf(parser, bytes), 0) << parser << " on " << bytes.size() << " bytes";
        }
    }
}

// Sync words turn up by chance in any data; only a frame followed by its
// successor makes a stream. So random bytes are MPEG audio, AC-3 or anything
// else to no parser, and the probe recognises nothing in them.
TEST(Detection, RandomBytesAreRecognisedByNoParser) {
    std::mt19937 random(20261212);
    for (int i = 0; i < 24; ++i) {
        std::string bytes(20000 + random() % 300000, '\0');
        for (char& c : bytes) c = char(random());
        EXPECT_LT(codeOf("ParseMpegAudio", bytes), 0) << bytes.size() << " bytes";
        EXPECT_LT(codeOf("ParseAc3", bytes), 0) << bytes.size() << " bytes";
        MediaInfo info;
        InitMediaInfo(&info);
        MediaFile file(bytes);
        const char* parser = nullptr;
        EXPECT_EQ(ProbeMediaFile(&info, &file, &parser), -1)
            << (parser ? parser : "?") << " on " << bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace velloran::media
