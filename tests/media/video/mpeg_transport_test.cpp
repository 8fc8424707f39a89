// Transport streams: packets gathered into PES streams, and the MPEG reader
// over them (188- and 192-byte packets).
#include "media/support/media_fixtures.h"
#include "media/video/mpeg_build.h"
#include "media/video/mpeg_transport.h"
#include "media/video/mpeg_video.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace fixture;

// The same packets with the 4-byte arrival stamp of M2TS before each.
std::string asM2ts(const std::string& ts) {
    std::string out;
    for (size_t at = 0; at + kTsPacketSize <= ts.size(); at += kTsPacketSize)
        out += bytes({0x12, 0x34, 0x56, 0x78}) + ts.substr(at, kTsPacketSize);
    return out;
}

TEST(TransportDemux, GathersEachStreamPastDamageRepeatsAndOtherPackets) {
    const std::string first(300, 'a');
    const std::string video = pes(0xE0, first, 90000);
    std::string teiPacket = tsPacket(0x100, "XXX", false, 2);
    teiPacket[1] = char(teiPacket[1] | 0x80);
    std::string scrambled = tsPacket(0x100, "YYY", false, 2);
    scrambled[3] = char(scrambled[3] | 0x80);
    const std::string repeated = tsPacket(0x100, video.substr(184), false, 1);
    const std::string stream = tsPacket(0x100, video.substr(0, 184), true, 0) +
                               zeros(7) +  // lost sync: on to the next packet
                               repeated + repeated + teiPacket + scrambled +
                               tsPacket(0x101, "ZZZ", false) +  // no PES begun on it
                               tsPacket(0x1FFF, zeros(184), false) +
                               tsPacket(0x100, pes(0xE0, "def", 180000), true, 2);

    TransportDemux demux(kTsPacketSize, true);
    EXPECT_EQ(demux.feed(ByteReader(stream)), stream.size());
    ASSERT_EQ(demux.streams().size(), 1u);
    const TransportStream& s = demux.streams()[0];
    EXPECT_EQ(s.pid, 0x100);
    EXPECT_EQ(s.streamId, 0xE0);
    EXPECT_EQ(s.data, first + "def");
    EXPECT_EQ(s.stamps, (std::vector<uint64_t>{90000, 180000}));

    // Streams past the cap are passed over.
    std::string many;
    for (uint16_t pid = 0x100; pid < 0x100 + kMaxTransportStreams + 6; ++pid)
        many += tsPacket(pid, pes(0xC0, "x"), true);
    TransportDemux capped(kTsPacketSize, true);
    capped.feed(ByteReader(many));
    EXPECT_EQ(capped.streams().size(), kMaxTransportStreams);

    // An audio stream gathers its first bytes only.
    std::string audio = tsPacket(0x100, pes(0xC0, zeros(160)), true);
    for (size_t n = 0; n * 184 <= kMaxGatheredAudio; ++n)
        audio += tsPacket(0x100, zeros(184), false, uint8_t(n + 1));
    TransportDemux bounded(kTsPacketSize, true);
    bounded.feed(ByteReader(audio));
    ASSERT_EQ(bounded.streams().size(), 1u);
    EXPECT_EQ(bounded.streams()[0].data.size(), kMaxGatheredAudio);
}

TEST(TransportDemux, PacketSizesAndTheFirstWholePacket) {
    std::string ts;
    for (uint8_t cc = 0; cc < 4; ++cc) ts += tsPacket(0x100, zeros(184), false, cc);
    EXPECT_EQ(transportPacketSize(ByteReader(ts)), kTsPacketSize);
    EXPECT_EQ(transportPacketSize(ByteReader(asM2ts(ts))), kM2tsPacketSize);
    EXPECT_EQ(transportPacketSize(ByteReader(ts.substr(0, 188))), kTsPacketSize);
    EXPECT_EQ(transportPacketSize(ByteReader(ts.substr(1))), 0u);
    EXPECT_EQ(transportPacketSize(ByteReader(randomBytes(2000, 3))), 0u);

    EXPECT_EQ(firstTransportPacket(ByteReader(ts.substr(100)), kTsPacketSize), 88u);
    EXPECT_EQ(firstTransportPacket(ByteReader(asM2ts(ts).substr(100)), kM2tsPacketSize), 92u);
    EXPECT_EQ(firstTransportPacket(ByteReader(zeros(1000)), kTsPacketSize), ByteReader::npos);
}

// Video at 10 pictures a second (code 25 with the extension's 2/5), the
// sequence header cut by a packet's end; a teletext stream before the MPEG
// audio, whose frames run across packets; time stamps that wrap between the
// head and the tail of the file.
std::string transportClip() {
    uint8_t videoCc = 0, audioCc = 0, textCc = 0;
    const uint64_t start = (uint64_t(1) << 33) - 90000 * 10;
    std::string out = tsPacket(0, zeros(20), true);  // the tables
    out += tsPackets(0x100,
                     pes(0xE0,
                         zeros(165) + sequenceHeader(160, 120, 2, 3, 2000) +
                             sequenceExtension(0x24) + gop(0, 0, 0, 0) + picture() + zeros(400),
                         start),
                     videoCc);
    out += tsPackets(0x102, pes(0xBD, bytes({0x10, 0x02, 0x2C}) + zeros(200)), textCc);
    const std::string frames = test::mpegFrame(3, 2, 10, 1, 0) + test::mpegFrame(3, 2, 10, 1, 0) +
                               test::mpegFrame(3, 2, 10, 1, 0);
    for (int n = 0; n < 6; ++n)
        out += tsPackets(0x101, pes(0xC0, frames, start + 90000 * uint64_t(n)), audioCc);
    // Past the 102,400-byte head: the tail's stamp is 60 s on, after the wrap.
    while (out.size() < 150000) out += tsPacket(0x1FFF, zeros(184), false);
    out += tsPackets(0x100, pes(0xE0, picture() + zeros(100), start + 90000 * 60), videoCc);
    return out;
}

TEST(MpegVideo, TransportStreamsOfEitherPacketSize) {
    const std::string ts = transportClip();
    for (const std::string& file : {ts, asM2ts(ts)}) {
        SCOPED_TRACE(file.size());
        Parsed p(ParseMpegVideo, file);
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.width, 160u);
        EXPECT_EQ(p.info.height, 120u);
        EXPECT_DOUBLE_EQ(p.info.fps, 10);
        EXPECT_EQ(p.text("VIDEOCODEC"), "Mpeg-2 TS");
        EXPECT_EQ(p.info.containerId, 8);
        EXPECT_EQ(p.info.sampleRate, 48000u);
        EXPECT_EQ(p.info.channels, 2u);
        EXPECT_EQ(p.text("AUDIOCODEC"), "Mpeg-1 Layer2");
        EXPECT_EQ(p.info.signatureFound, 'N');
        EXPECT_EQ(p.info.lengthSeconds, 60);
        EXPECT_EQ(p.info.bitrate, file.size() * 8 / 60 / 1000);
        EXPECT_EQ(p.position, 0u);
    }
}

TEST(MpegVideo, TransportAudioFromTheStreamWhosePacketsCameFirst) {
    // Teletext, then AC-3 whose packets come slowly, then MPEG audio that
    // fills faster: the teletext is no audio, the AC-3 stream is waited for.
    uint8_t cc[4] = {};
    const std::string ac3 = bytes({0x0B, 0x77, 0, 0, 0x1E, 0x40, 0xE0}) + zeros(1785);
    std::string file = tsPackets(0x100,
                                 pes(0xE0, sequenceHeader(352, 288, 2, 3, 2000) +
                                               sequenceExtension() + gop(0, 0, 0, 0)),
                                 cc[0]) +
                       tsPackets(0x103, pes(0xBD, bytes({0x10, 0x02, 0x2C}) + zeros(40)), cc[3]) +
                       tsPackets(0x102, pes(0xBD, ac3), cc[2]);
    for (int n = 0; n < 20; ++n)
        file += tsPackets(0x101, pes(0xC0, test::mpegFrame(3, 2, 10, 1, 0)), cc[1]);
    while (file.size() < 3 * kMpegVideoRead) file += tsPacket(0x1FFF, zeros(184), false);
    for (int n = 0; n < 4; ++n) file += tsPackets(0x102, pes(0xBD, ac3), cc[2]);
    Parsed p(ParseMpegVideo, file);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.text("AUDIOCODEC"), "AC3");
    EXPECT_EQ(p.info.sampleRate, 48000u);
}

}  // namespace
}  // namespace velloran::media
