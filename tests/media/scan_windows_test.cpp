// The sync scans read a file window by window and pass over the bytes that
// cannot start what they look for: wherever the mark falls, at the start of
// a window, at its end or across two, it is found, and near misses before it
// change nothing.
#include "media/audio/ac3.h"
#include "media/audio/mpeg_audio.h"
#include "media/image/jpeg.h"
#include "media/parsers.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velloran::media {
namespace {

using namespace std::string_literals;

// Offsets around the edges of the 2 KiB windows the scans read.
std::vector<size_t> offsets() {
    std::vector<size_t> out;
    for (size_t n = 0; n < 12; ++n) out.push_back(n);
    for (size_t n = 2030; n < 2060; ++n) out.push_back(n);
    for (size_t n = 4080; n < 4110; ++n) out.push_back(n);
    return out;
}

// `n` bytes of `pattern` repeated.
std::string filler(std::string_view pattern, size_t n) {
    std::string out;
    while (out.size() < n) out += pattern;
    out.resize(n);
    return out;
}

struct Result {
    int code;
    MediaInfo info;
    uint64_t position;
};

Result parse(ParserFn parser, const std::string& bytes) {
    Result r;
    InitMediaInfo(&r.info);
    MediaFile file(bytes);
    r.code = parser(&r.info, &file, 0);
    r.position = file.tell();
    return r;
}

TEST(ScanWindows, MpegAudioFramesAreFoundAfterAnyRunOfOtherBytes) {
    // Sync bytes without a valid header, and tag names cut short.
    for (std::string_view pattern : {"x"s, "\xFF\x00ID\x00TA\xFF\x1F"s, "\xFF\xFF\xFF\xF0"s}) {
        for (size_t n : offsets()) {
            SCOPED_TRACE(testing::Message()
                         << n << " bytes of " << pattern.size() << "-byte pattern");
            Result r = parse(ParseMpegAudio, filler(pattern, n) + test::mpegFrames(3));
            ASSERT_EQ(r.code, kParseOk);
            EXPECT_EQ(r.info.bitrate, 128u);
            EXPECT_EQ(r.info.sampleRate, 44100u);
            EXPECT_EQ(r.position, 0u);
        }
    }
    // A tag after other bytes, and an ID3v1 block, are read wherever they stand.
    for (size_t n : offsets()) {
        SCOPED_TRACE(n);
        const std::string tag = test::id3v1("Title", "Artist", "Album", "2001", "", 1);
        Result r = parse(ParseMpegAudio, filler("x", n) + tag + test::mpegFrames(3));
        ASSERT_EQ(r.code, kParseOk);
        ASSERT_TRUE(r.info.title);
        EXPECT_EQ(*r.info.title, "Title");
    }
}

TEST(ScanWindows, MpegAudioIsNotFoundInBytesWithoutFrames) {
    for (std::string_view pattern : {"\xFF\x00ID3\x00TAG"s, "\xFF\xE0\x00\x00"s}) {
        Result r = parse(ParseMpegAudio, filler(pattern, 9000));
        EXPECT_EQ(r.code, kParseNotThisFormat);
        EXPECT_EQ(r.position, 0u);
    }
}

TEST(ScanWindows, Ac3SyncIsFoundAfterAnyRunOfOtherBytes) {
    std::string frame = "\x0B\x77\x00\x00\x1E\x40\xE0"s;
    frame.resize(1792, '\0');
    for (std::string_view pattern : {"\x55"s, "\x0B\x00\x0B\x76"s}) {
        for (size_t n : offsets()) {
            SCOPED_TRACE(testing::Message() << n << " bytes before the first frame");
            Result r = parse(ParseAc3, filler(pattern, n) + frame + frame);
            ASSERT_EQ(r.code, kParseOk);
            EXPECT_EQ(r.info.bitrate, 448u);
            EXPECT_EQ(r.position, 0u);
        }
    }
}

TEST(ScanWindows, JpegFrameIsFoundAfterAnyRunOfOtherBytes) {
    const std::string frame = "\xFF\xC0"s + test::be16(17) + "\x08"s + test::be16(48) +
                              test::be16(64) + "\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00"s;
    // Other bytes, then fill bytes (0xFF) or none before the frame's marker.
    for (std::string_view fill : {""s, "\xFF\xFF\xFF"s}) {
        for (size_t n : offsets()) {
            SCOPED_TRACE(testing::Message() << n << " bytes and " << fill.size() << " fill bytes");
            Result r = parse(
                ParseJpeg, "\xFF\xD8"s + filler("jk", n) + std::string(fill) + frame + "\xFF\xD9"s);
            ASSERT_EQ(r.code, kParseOk);
            EXPECT_EQ(r.info.width, 64u);
            EXPECT_EQ(r.info.height, 48u);
            EXPECT_EQ(r.position, 0u);
        }
    }
}

}  // namespace
}  // namespace velloran::media
