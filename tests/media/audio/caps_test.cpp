// Fixtures that reach the named caps on what file data controls.
#include "media/audio/ac3.h"
#include "media/audio/aiff.h"
#include "media/audio/asf.h"
#include "media/audio/mpeg_audio.h"
#include "media/parsers.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

// Resets info, wraps the bytes in a MediaFile and calls the parser with 0 as its last argument,
// returning the parser's code.
int run(ParserFn parser, const std::string& bytes, MediaInfo* info) {
    InitMediaInfo(info);
    MediaFile file(bytes);
    return parser(info, &file, 0);
}

TEST(Caps, SyncScansStopAtTheirLimit) {
    struct Case {
        const char* name;
        ParserFn parser;
        std::string stream;
        uint64_t limit;
    } cases[] = {
        {"mpeg audio", ParseMpegAudio, mpegFrames(3), kMpegAudioScanLimit},
        {"ac-3", ParseAc3, "\x0B\x77\x00\x00\x1E\x40\xE0"s + std::string(100, '\0'), kAc3ScanLimit},
    };
    for (const Case& c : cases) {
        MediaInfo info;
        // For a limit L, the valid stream starts at offset L − 4096 and must parse. Behind L +
        // 4096 bytes of filler it must not be found.
        std::string before(c.limit - 4096, '\x11');
        EXPECT_EQ(run(c.parser, before + c.stream, &info), kParseOk) << c.name;
        std::string beyond(c.limit + 4096, '\x11');
        EXPECT_EQ(run(c.parser, beyond + c.stream, &info), kParseNotThisFormat) << c.name;
    }
}

TEST(Caps, AiffChunkWalkEndsAfterItsCap) {
    // Chunks are JUNK chunks with size 0. Exactly kAiffMaxChunks of them give a read error, while
    // ten fewer parse.
    std::vector<std::string> chunks(kAiffMaxChunks, "JUNK" + be32(0));
    MediaInfo info;
    EXPECT_EQ(run(ParseAiff, aiff(2, 16, 44100, 176400, chunks), &info), kParseReadError);
    chunks.resize(kAiffMaxChunks - 10);
    EXPECT_EQ(run(ParseAiff, aiff(2, 16, 44100, 176400, chunks), &info), kParseOk);
}

TEST(Caps, Id3v2FrameWalkEndsAfterItsCap) {
    // The title frame comes after 10000 empty TXXX frames and is not read, though the parse still
    // succeeds. With ten fewer TXXX frames in front, it is read, so the walk's cap falls within
    // those last ten frames.
    std::vector<std::string> frames(10000, id3Frame(3, "TXXX", ""));
    frames.push_back(id3Frame(3, "TIT2", "\0Late"s));
    MediaInfo info;
    ASSERT_EQ(run(ParseMpegAudio, id3Tag(3, frames) + mpegFrames(3), &info), kParseOk);
    EXPECT_FALSE(info.title.has_value());
    frames.erase(frames.begin(), frames.begin() + 10);
    ASSERT_EQ(run(ParseMpegAudio, id3Tag(3, frames) + mpegFrames(3), &info), kParseOk);
    EXPECT_EQ(info.title.value_or(""), "Late");
}

TEST(Caps, AsfObjectWalkEndsAfterItsCap) {
    const uint8_t padding[16] = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                                 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};
    // kAsfMaxObjects objects of one fixed 16-byte id with empty bodies come before the audio
    // stream. At the cap the file is not claimed; with ten fewer it parses.
    std::vector<std::string> objects(kAsfMaxObjects, asfObject(padding, ""));
    objects.push_back(asfAudioStream(0x161, 2, 44100, 16000, 16));
    MediaInfo info;
    EXPECT_EQ(run(ParseWma, asfHeader(objects), &info), kParseNotThisFormat);
    objects.erase(objects.begin(), objects.begin() + 10);
    EXPECT_EQ(run(ParseWma, asfHeader(objects), &info), kParseOk);
}

}  // namespace
}  // namespace velloran::media
