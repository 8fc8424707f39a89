// MPEG program, transport, elementary and VCD streams: kinds, audio, length.
#include "media/support/media_fixtures.h"
#include "media/video/mpeg_build.h"
#include "media/video/mpeg_length.h"
#include "media/video/mpeg_video.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

// Three MPEG-1 layer II frames, 192 kbit/s, 48 kHz.
std::string mp2Frames() {
    std::string out;
    for (int i = 0; i < 3; ++i) out += test::mpegFrame(3, 2, 10, 1, 0);
    return out;
}

// A DVD-style program stream: pack, video with the sequence header, audio.
std::string dvdStream(uint8_t aspect, const std::string& audioPacket, const std::string& tail = "",
                      uint32_t rate400 = 12500) {
    return packHeader() +
           pes(0xE0,
               sequenceHeader(720, 576, aspect, 3, rate400) + sequenceExtension() +
                   gop(0, 0, 0, 0) + picture(),
               90000) +
           packHeader() + audioPacket + tail;
}

TEST(MpegVideo, ProgramStreamWithMpegAudioAndGopLength) {
    // Time codes from 00:00:00.00 to 01:30:00.00; the file is far smaller than
    // the 102,400-byte blocks and is read whole.
    const std::string file =
        dvdStream(3, pes(0xC0, mp2Frames(), 90000),
                  packHeader() + pes(0xE0, gop(1, 30, 0, 0) + picture(), 90000 * 5400));
    Parsed p(ParseMpegVideo, file);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.width, 720u);
    EXPECT_EQ(p.info.height, 576u);
    EXPECT_DOUBLE_EQ(p.info.fps, 25);
    EXPECT_EQ(p.text("VIDEOCODEC"), "Mpeg-2 PS");
    EXPECT_EQ(p.info.videoCodecId, 8);
    EXPECT_EQ(p.text("SCREENRATIO"), "16:9");
    EXPECT_EQ(p.info.containerId, 8);
    EXPECT_EQ(p.info.formatName, "MPEG");
    EXPECT_EQ(p.info.formatCode, 263u);
    EXPECT_EQ(p.info.signatureFound, 'Y');
    EXPECT_EQ(p.info.sampleRate, 48000u);
    EXPECT_EQ(p.info.lengthSeconds, 5400);
    EXPECT_EQ(p.info.bitrate, file.size() * 8 / 5400 / 1000);
    EXPECT_EQ(p.position, 0u);
}

TEST(MpegVideo, WithoutLengthTheBitRateGivesIt) {
    // 12500 x 400 = 5,000,000 bit/s video + 192 kbit/s audio.
    const std::string file = dvdStream(2, pes(0xC0, mp2Frames()));
    Parsed p(ParseMpegVideo, file);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.text("SCREENRATIO"), "4:3");
    EXPECT_EQ(p.info.bitrate, 5192u);
    EXPECT_EQ(p.info.lengthSeconds, int32_t(file.size() / (5192 * 1000 / 8)));
}

TEST(MpegVideo, DvdLinearPcmFormatByte) {
    // The byte after the frame-number byte gives the format; the frame-number
    // byte here (0xC7) would read as 0 bits, 8 channels.
    struct Case {
        uint8_t format;
        uint32_t bits, rate, channels, audioKbps;
    };
    const Case cases[] = {
        {0x01, 16, 48000, 2, 1536}, {0x15, 16, 96000, 6, 9216}, {0x81, 24, 48000, 2, 2304}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        const std::string lpcm =
            pes(0xBD, privatePayload(0xA0, bytes({0xC7, c.format, 0x80}) + zeros(400)), 90000);
        Parsed p(ParseMpegVideo, dvdStream(3, lpcm));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.bitsPerSample, c.bits);
        EXPECT_EQ(p.info.sampleRate, c.rate);
        EXPECT_EQ(p.info.channels, c.channels);
        EXPECT_EQ(p.text("AUDIOCODEC"), "LPCM");
        EXPECT_EQ(p.info.audioCodecId, 1);
        EXPECT_EQ(p.info.bitrate, (5000000 + c.audioKbps * 1000) / 1000);
    }
}

TEST(MpegVideo, Ac3AndUnknownPrivateStreams) {
    const std::string ac3Frame = bytes({0x0B, 0x77, 0, 0, 0x1E, 0x40, 0xE0}) + zeros(200);
    Parsed ac3(ParseMpegVideo, dvdStream(3, pes(0xBD, privatePayload(0x80, ac3Frame))));
    ASSERT_EQ(ac3.code, 0);
    EXPECT_EQ(ac3.text("AUDIOCODEC"), "AC3");
    EXPECT_EQ(ac3.info.audioCodecId, 18);
    EXPECT_EQ(ac3.info.bitrate, 5000u + 448u);

    // A subtitle stream is no audio: "unknown" is noted, the video rate alone.
    Parsed sub(ParseMpegVideo, dvdStream(3, pes(0xBD, privatePayload(0x20, zeros(50)))));
    ASSERT_EQ(sub.code, 0);
    EXPECT_EQ(sub.text("AUDIOCODEC"), "unknown");
    EXPECT_EQ(sub.info.bitrate, 5000u);
}

TEST(MpegVideo, UndecodableAudioPacketsAreTriedOnlyUpToTheCap) {
    const std::string ac3 =
        pes(0xBD, privatePayload(0x80, bytes({0x0B, 0x77, 0, 0, 0x1E, 0x40, 0xE0}) + zeros(200)));
    for (int junk : {kMpegVideoMaxAudioTries - 1, kMpegVideoMaxAudioTries}) {
        SCOPED_TRACE(junk);
        std::string packets;
        for (int n = 0; n < junk; ++n) packets += pes(0xC0, zeros(300)) + packHeader();
        Parsed p(ParseMpegVideo, dvdStream(3, packets + ac3));
        ASSERT_EQ(p.code, 0);
        if (junk < kMpegVideoMaxAudioTries) {
            EXPECT_EQ(p.text("AUDIOCODEC"), "AC3");
            EXPECT_EQ(p.info.bitrate, 5448u);
        } else {  // the AC-3 packet comes after the cap: no audio
            EXPECT_EQ(p.text("AUDIOCODEC"), "<null>");
            EXPECT_EQ(p.info.bitrate, 5000u);
        }
    }
}

TEST(MpegVideo, KindsByStreamAndHeader) {
    // MPEG-1 352 x 240 with pel aspect 1.0: 1.47 is "4:3".
    const std::string mpeg1 =
        packHeader(false) + pes(0xE0, sequenceHeader(352, 240, 1, 4, 2875) + gop(0, 0, 0, 0));
    Parsed one(ParseMpegVideo, mpeg1);
    ASSERT_EQ(one.code, 0);
    EXPECT_EQ(one.text("VIDEOCODEC"), "Mpeg-1");
    EXPECT_EQ(one.info.videoCodecId, 6);
    EXPECT_EQ(one.info.containerId, 7);
    EXPECT_EQ(one.text("SCREENRATIO"), "4:3");
    EXPECT_NEAR(one.info.fps, 29.97, 0.001);
    EXPECT_EQ(Parsed(ParseMpegVideo, sequenceHeader(1280, 540, 1, 3, 100) + zeros(20))
                  .text("SCREENRATIO"),
              "16:9");

    // A VCD file: RIFF form CDXA around an MPEG-1 stream.
    Parsed vcd(ParseMpegVideo, "RIFF"s + le32(4000) + "CDXA" + zeros(32) + mpeg1);
    ASSERT_EQ(vcd.code, 0);
    EXPECT_EQ(vcd.info.containerId, 20);
    EXPECT_EQ(vcd.info.signatureFound, 'Y');

    // A transport stream carrying an MPEG-2 sequence header.
    const std::string video =
        pes(0xE0, sequenceHeader(1920, 1080, 3, 4, 50000) + sequenceExtension() + gop(0, 0, 0, 0),
            90000);
    std::string ts = tsPacket(0, zeros(20), true) + tsPacket(0x100, video, true);
    for (int n = 0; n < 5; ++n) ts += tsPacket(0x100, zeros(184), false);
    Parsed t(ParseMpegVideo, ts);
    ASSERT_EQ(t.code, 0);
    EXPECT_EQ(t.text("VIDEOCODEC"), "Mpeg-2 TS");
    EXPECT_EQ(t.info.videoCodecId, 7);
    EXPECT_EQ(t.info.containerId, 8);
    EXPECT_EQ(t.text("SCREENRATIO"), "16:9");
    EXPECT_EQ(t.info.width, 1920u);
}

TEST(MpegVideo, NoSequenceHeaderIsNotThisFormat) {
    // Random bytes (named ".mpg" or not) and a stream without a usable sequence
    // header are "not this format" once the file ends, as at the scan limit.
    EXPECT_EQ(Parsed(ParseMpegVideo, randomBytes(300000, 7)).code, -1);
    EXPECT_EQ(Parsed(ParseMpegVideo, packHeader() + pes(0xC0, mp2Frames())).code, -1);
    EXPECT_EQ(Parsed(ParseMpegVideo, sequenceHeader(720, 576, 0, 3, 100) + zeros(50)).code, -1);
    EXPECT_EQ(Parsed(ParseMpegVideo, std::string_view("")).code, -1);
    EXPECT_EQ(Parsed(ParseMpegVideo, startCode(0xBA) + zeros(5)).code, -2);

    // A sequence header past the 5,000,000-byte scan limit is not reached.
    std::string far = zeros(kMpegVideoScanLimit + 60000) + sequenceHeader(720, 576, 2, 3, 100);
    EXPECT_EQ(Parsed(ParseMpegVideo, far).code, -1);
}

TEST(MpegLength, TimeStampsAndTailBlocks) {
    // No GOP at all: presentation time stamps at the head of the file and
    // after the last pack header, 10 s and 70 s.
    const std::string stamps =
        pes(0xE0, sequenceHeader(352, 288, 2, 3, 2875) + picture(), 90000 * 10) + zeros(5000) +
        packHeader() + pes(0xE0, picture(), 90000 * 70) +
        // Neither at the block's head nor right after a pack header: no time stamp.
        zeros(100) + pes(0xBD, zeros(20), 90000 * 9000);
    Parsed p(ParseMpegVideo, stamps);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.lengthSeconds, 60);

    // The last GOP lies 500,000 bytes before the end: the 102,400-byte tail
    // has none, the 1 MiB tail finds it.
    const std::string body = packHeader() + pes(0xE0, sequenceHeader(720, 576, 2, 3, 100) +
                                                          sequenceExtension() + gop(0, 0, 0, 0));
    std::string file =
        body + zeros(600000) + packHeader() + pes(0xE0, gop(0, 2, 0, 0)) + zeros(500000);
    Parsed tail(ParseMpegVideo, file);
    ASSERT_EQ(tail.code, 0);
    EXPECT_EQ(tail.info.lengthSeconds, 120);

    // Time codes that do not advance give no length; the pictures of a time
    // code count at the stream's rate.
    const MpegRate pal{25, 25};
    MpegHead head = scanMpegHead(ByteReader(gop(0, 5, 0, 0)), pal);
    auto span = [&](const std::string& block) {
        return mpegLengthSeconds(head, scanMpegTail(ByteReader(block), head, pal), pal);
    };
    EXPECT_EQ(span(gop(0, 4, 0, 0)), 0);
    EXPECT_EQ(span(gop(0, 6, 0, 24)), 60);  // 60.96 s
    EXPECT_EQ(span(gop(0, 6, 0, 24) + picture()), 61);
    // Time codes that stand still leave the length to the time stamps.
    EXPECT_EQ(mpegLengthSeconds(MpegHead{0, true, 90000}, MpegTail{0, 12, true, 90000 * 30}, pal),
              30);
}

}  // namespace
}  // namespace velloran::media
