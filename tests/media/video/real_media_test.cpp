// RealMedia: file properties, stream headers, RealVideo and RealAudio data.
#include "media/image/bytes.h"
#include "media/video/real_media.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

// Builds a chunk: the four-byte id, then a big-endian 32-bit size that counts the 8 header bytes
// as well as the body, so an empty body gives a size of 8.
std::string chunk(std::string_view id, std::string_view body) {
    return std::string(id) + be32(uint32_t(body.size() + 8)) + std::string(body);
}
// The header count given here is how many chunks the parser walks after .RMF; file() sets it to
// the number of header chunks it appends.
std::string rmf(uint32_t headers) {
    return chunk(".RMF", be16(0) + be32(0) + be32(headers));
}
// Average bit rate is in bit/s and duration in milliseconds, so 450000 and 5400000 read back as
// 450 kbit/s and 5400 s; the zero runs fill fields the tests never check.
std::string prop(uint32_t avgBitrate, uint32_t durationMs, uint16_t streams) {
    return chunk("PROP", be16(0) + be32(0) + be32(avgBitrate) + zeros(12) + be32(durationMs) +
                             zeros(12) + be16(streams) + be16(0));
}
std::string mdpr(std::string_view name, std::string_view mime, uint32_t avgBitrate,
                 uint32_t durationMs, std::string_view specific) {
    // Name and MIME type each carry a one-byte length prefix; the type-specific data carries a
    // 32-bit length.
    return chunk("MDPR", be16(0) + be16(0) + be32(0) + be32(avgBitrate) + zeros(16) +
                             be32(durationMs) + char(name.size()) + std::string(name) +
                             char(mime.size()) + std::string(mime) +
                             be32(uint32_t(specific.size())) + std::string(specific));
}
// The leading 34 is the block's own size; the frame rate follows four zero bytes after the size
// fields.
std::string realVideo(std::string_view codec, uint16_t w, uint16_t h, uint16_t fps) {
    return be32(34) + "VIDO" + std::string(codec) + be16(w) + be16(h) + be16(12) + zeros(4) +
           be16(fps) + zeros(10);
}
// A version 3 header holds only the channel count; the expected 8000 Hz and 16 bits come from the
// parser, not from these bytes.
std::string realAudio3(uint16_t channels) {
    return ".ra\xFD"s + be16(3) + be16(0) + be16(channels) + zeros(8);
}
std::string realAudio5(uint32_t rate, uint32_t bits, uint16_t channels) {
    // The rate, bits and channels sit at fixed offsets past 36 zero bytes, and "cook" follows; the
    // test expects it joined to ".ra5" as the codec text.
    std::string d = ".ra\xFD"s + be16(5) + be16(0) + ".ra5" + zeros(36) + be32(rate) + zeros(4) +
                    be32(bits) + be16(channels) + zeros(4) + "cook" + zeros(10);
    return d;
}
// The .RMF count always equals the number of headers, and a closing DATA chunk of 40 zero bytes
// follows them.
std::string file(const std::vector<std::string>& headers) {
    std::string out = rmf(uint32_t(headers.size()));
    for (const std::string& h : headers) out += h;
    return out + chunk("DATA", zeros(40));
}

TEST(RealMedia, FilePropertiesGiveRateAndLength) {
    Parsed p(ParseRealMedia,
             file({prop(450000, 5400000, 1),
                   mdpr("Audio Stream", "audio/x-pn-realaudio", 32000, 100, realAudio3(1))}));
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.bitrate, 450u);
    EXPECT_EQ(p.info.lengthSeconds, 5400);
    EXPECT_EQ(p.info.formatName, "RM");
    EXPECT_EQ(p.info.formatCode, 278u);
    EXPECT_EQ(p.info.containerId, 13);
    EXPECT_EQ(p.info.signatureFound, 'Y');
    EXPECT_EQ(p.info.sampleRate, 8000u);  // RealAudio 3
    EXPECT_EQ(p.info.bitsPerSample, 16u);
    EXPECT_EQ(p.info.channels, 1u);
    EXPECT_EQ(p.text("AUDIOCODEC"), ".ra3");
    EXPECT_EQ(p.info.audioCodecId, 21);
}

TEST(RealMedia, StreamsFillWhatThePropertiesLeaveOpen) {
    // Stream names that say neither "Audio" nor "Video": the MIME type decides.
    Parsed p(ParseRealMedia, file({prop(0, 0, 2),
                                   mdpr("The Video Stream", "video/x-pn-realvideo", 350000, 7000000,
                                        realVideo("RV40", 640, 360, 25)),
                                   mdpr("Audio Stream", "audio/x-pn-realaudio", 64000, 9000000,
                                        realAudio5(44100, 16, 2))}));
    ASSERT_EQ(p.code, 0);
    // PROP gives 0, so the streams' rates add up: 350000 + 64000 bit/s is 414 kbit/s.
    EXPECT_EQ(p.info.bitrate, 414u);
    EXPECT_EQ(p.info.lengthSeconds, 7000);  // the video's; the audio's only when still 0
    EXPECT_EQ(p.text("VIDEOCODEC"), "RV40");
    EXPECT_EQ(p.info.videoCodecId, 23);
    EXPECT_EQ(p.info.width, 640u);
    EXPECT_EQ(p.info.height, 360u);
    EXPECT_DOUBLE_EQ(p.info.fps, 25);
    // 640 x 360 is 1.78, which reads as "16:9".
    EXPECT_EQ(p.text("SCREENRATIO"), "16:9");
    EXPECT_EQ(p.text("AUDIOCODEC"), ".ra5 cook");
    EXPECT_EQ(p.info.audioCodecId, 23);
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.bitsPerSample, 16u);
    EXPECT_EQ(p.info.channels, 2u);

    // A stream of neither kind adds nothing.
    Parsed other(ParseRealMedia,
                 file({prop(0, 0, 1), mdpr("Logical", "logical-fileinfo", 999000, 5000, "")}));
    EXPECT_EQ(other.info.bitrate, 0u);
    EXPECT_EQ(other.info.lengthSeconds, 0);
}

TEST(RealMedia, MalformedFiles) {
    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    const Case cases[] = {
        {"no .RMF", chunk("PROP", zeros(42)) + rmf(1), -1},
        {"no headers", rmf(0) + prop(1000, 1000, 1), -1},
        {"no streams", file({prop(1000, 1000, 0)}), -1},
        {"empty", "", -1},
        {"short", ".RMF\0\0", -2},
        {"chunk of size 0", rmf(3) + "PROP" + be32(0) + zeros(50), -2},
        {"chunk larger than the file", rmf(3) + "PROP" + be32(1000000) + zeros(50), -2},
        {"headers missing", rmf(5) + prop(1000, 1000, 1), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parsed(ParseRealMedia, c.file).code, c.code);
    }
    // A header count beyond reason: the chunk cap ends the walk first.
    std::string endless = rmf(100000);
    for (uint32_t n = 0; n < kRealMediaMaxChunks; ++n) endless += chunk("CONT", "");
    Parsed capped(ParseRealMedia, endless + prop(8000, 2000, 1));
    EXPECT_EQ(capped.code, 0);
    EXPECT_EQ(capped.info.bitrate, 0u);

    // The walk stops after the header count, whatever follows.
    Parsed counted(ParseRealMedia, rmf(1) + prop(8000, 2000, 1) + "junk junk junk");
    EXPECT_EQ(counted.code, 0);
    EXPECT_EQ(counted.info.bitrate, 8u);
}

}  // namespace
}  // namespace velloran::media
