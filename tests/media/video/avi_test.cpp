// AVI header lists: size and ratio, stream headers and formats, the walk.
#include "media/video/avi_build.h"
#include "media/media_file.h"
#include "media/video/avi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

TEST(Avi, ScreenRatioFromTheMainHeader) {
    struct Case {
        uint32_t w, h;
        const char* ratio;
    };
    // Width over height picks the ratio: 720x576 (1.25) and the square 1000x1000 read 4:3,
    // 1280x720 (1.78) reads 16:9, and 1920x800 (2.4) reads 2.21:1. A height of 0 is taken as 1, so
    // 640x0 reads as 640 and lands on 2.21:1.
    const Case cases[] = {{720, 576, "4:3"},
                          {1280, 720, "16:9"},
                          {1920, 800, "2.21:1"},
                          {1000, 1000, "4:3"},
                          {640, 0, "2.21:1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Parsed p(ParseAvi, avi(avih(c.w, c.h)));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.text("SCREENRATIO"), c.ratio);
        EXPECT_EQ(p.info.width, c.w);
        EXPECT_EQ(p.info.height, c.h ? c.h : 1);
        EXPECT_EQ(p.info.formatName, "AVI");
        EXPECT_EQ(p.info.containerId, 9);
        EXPECT_EQ(p.info.formatCode, 272u);
    }
}

TEST(Avi, StreamsGiveCodecsRateAndLength) {
    const std::string file = avi(
        avih(720, 576) + aviList("strl", videoHeader("divx", 1, 25, 90000) + videoFormat("DX50")) +
        aviList("strl", audioHeader() + audioFormat(0x0055, 2, 48000, 0)));
    // A 700 MiB file (sparse) with that header: 734,003,200 / (3600 x 125).
    Folder folder;
    const std::string path = folder.write("movie.avi", file);
    // The file is grown only after the headers are written, so they stay in place; the file's
    // length, not its content, feeds the bit rate.
    std::filesystem::resize_file(path, 734003200);
    MediaInfo info;
    InitMediaInfo(&info);
    MediaFile f;
    ASSERT_TRUE(f.open(path));
    ASSERT_EQ(ParseAvi(&info, &f, 0), 0);
    EXPECT_EQ(std::string(GetMediaString(&info, "VIDEOCODEC")), "divx-DX50");
    EXPECT_EQ(info.videoCodecId, 4);
    EXPECT_DOUBLE_EQ(info.fps, 25);
    // The stream header's length over rate per scale: 90,000 frames / (25 / 1) = 3600 s.
    EXPECT_EQ(info.lengthSeconds, 3600);
    // 734,003,200 bytes / (3600 s x 125 bytes per kbit) = 1631.1, kept as 1631.
    EXPECT_EQ(info.bitrate, 1631u);
    // Tag 0x0055 in the audio format names this codec; the channel count and rate come straight
    // from that format.
    EXPECT_EQ(std::string(GetMediaString(&info, "AUDIOCODEC")), "MP1Layer3");
    EXPECT_EQ(info.audioCodecId, 2);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.sampleRate, 48000u);
    EXPECT_EQ(info.bitsPerSample, 16u);  // 0 in the format reads as 16
    FreeMediaInfo(&info);
}

TEST(Avi, CodecTables) {
    struct Case {
        const char* compression;
        int32_t id;
    };
    for (const Case& c :
         {Case{"mjpg", 16}, Case{"XVID", 5}, Case{"DIV3", 2}, Case{"MP43", 12}, Case{"H264", 1}}) {
        // These streams have no main header ahead of them, so each compression code alone decides
        // the codec id.
        Parsed p(ParseAvi,
                 avi(aviList("strl", videoHeader("xxxx", 1, 30, 0) + videoFormat(c.compression))));
        EXPECT_EQ(p.info.videoCodecId, c.id) << c.compression;
    }
    struct Audio {
        uint16_t tag;
        const char* name;
        int32_t id;
    };
    for (const Audio& a :
         {Audio{0x0001, "PCM", 11}, Audio{0x2000, "AC3", 18}, Audio{0x0011, "unknown", 1}}) {
        // Tag 0x0011 is outside the table: it reads as "unknown" with id 1.
        Parsed p(ParseAvi, avi(aviList("strl", audioHeader() + audioFormat(a.tag, 1, 8000, 8))));
        EXPECT_EQ(p.text("AUDIOCODEC"), a.name);
        EXPECT_EQ(p.info.audioCodecId, a.id);
    }
    // A format after the stream's own "strf" has no stream kind: ignored.
    Parsed orphan(ParseAvi, avi(aviList("strl", audioHeader() + audioFormat(1, 1, 8000, 8) +
                                                    audioFormat(0x2000, 6, 48000, 16))));
    // The first format after the audio header sets the codec; the second finds no stream kind and
    // leaves PCM.
    EXPECT_EQ(orphan.text("AUDIOCODEC"), "PCM");
}

TEST(Avi, WalkEndsAndFailures) {
    // A chunk list that never reaches the movie data: the cap ends the walk
    // with what was read, before the header that follows.
    std::string endless;
    // Each empty JUNK chunk is 8 bytes, and kAviMaxChunks of them fill the cap, so the 640x480
    // header after them is never read.
    for (int n = 0; n < kAviMaxChunks; ++n) endless += aviChunk("JUNK", "");
    Parsed capped(ParseAvi, avi(avih(320, 240) + endless + avih(640, 480)));
    EXPECT_EQ(capped.code, 0);
    EXPECT_EQ(capped.info.width, 320u);

    // Header chunks past the first window are re-read whole.
    Parsed late(ParseAvi, avi(aviChunk("JUNK", zeros(5001)) + avih(1280, 720)));
    // The 5001-byte body and its pad byte put the main header more than 5000 bytes in, yet its
    // width still comes through.
    EXPECT_EQ(late.info.width, 1280u);

    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // Input that is not a RIFF AVI form, empty input included, gives -1; a form that ends before
    // what it needs, or names a chunk past the end of the file, gives -2.
    const Case cases[] = {
        {"RIFF WAVE", "RIFF"s + le32(100) + "WAVEfmt " + zeros(40), -1},
        {"empty", "", -1},
        {"short", "RIFF"s + le32(100), -2},
        {"header list runs out of file", "RIFF"s + le32(100) + "AVI " + aviList("hdrl", avih(1, 1)),
         -2},
        {"chunk larger than the file",
         "RIFF"s + le32(100) + "AVI " + "avih" + le32(0xFFFFFFF0) + zeros(20), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parsed(ParseAvi, c.file).code, c.code);
    }
}

}  // namespace
}  // namespace velloran::media
