// The content probe over MPEG video files, whose audio packets (and, by
// chance, picture data) hold the frame syncs that the elementary-stream audio
// parsers look for: such a file must come out as the MPEG video parser reads
// it, while elementary audio files keep their parsers.
#include "common/generated_media.h"
#include "media/extract.h"
#include "media/parsers.h"
#include "media/support/media_fixtures.h"
#include "media/video/mpeg_build.h"
#include "media/video/mpeg_transport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

// Every value a caller can ask the record for, as one line.
std::string values(const MediaInfo& info) {
    std::string out;
    for (const char* key : kMediaNumberKeys) {
        char number[32];
        std::snprintf(number, sizeof number, "%.10g", GetMediaNumber(&info, key));
        out += std::string(key) + "=" + number + " ";
    }
    for (const char* key : kMediaStringKeys) {
        const char* v = GetMediaString(&info, key);
        out += std::string(key) + "=" + (v ? v : "<null>") + " ";
    }
    return out;
}

struct Outcome {
    int code = 0;
    std::string parser;  // "" when none recognised the file
    std::string values;
};

Outcome probe(MediaFile& file) {
    MediaInfo info;
    InitMediaInfo(&info);
    const char* parser = nullptr;
    Outcome o;
    o.code = ProbeMediaFile(&info, &file, &parser);
    o.parser = parser ? parser : "";
    o.values = values(info);
    FreeMediaInfo(&info);
    return o;
}

Outcome parse(const char* parser, MediaFile& file) {
    MediaInfo info;
    InitMediaInfo(&info);
    Outcome o;
    o.code = runParser(parser, &info, &file, 0);
    o.parser = parser;
    o.values = values(info);
    FreeMediaInfo(&info);
    return o;
}

// The probe names `parser` and hands on exactly what that parser reads.
void expectProbedAs(MediaFile& file, const char* parser) {
    const Outcome probed = probe(file);
    EXPECT_EQ(probed.code, 0);
    EXPECT_EQ(probed.parser, parser);
    file.seek(0);
    const Outcome direct = parse(parser, file);
    EXPECT_EQ(direct.code, 0);
    EXPECT_EQ(probed.values, direct.values);
}

// MPEG-2 layer III at 8 kbit/s and 24 kHz: 24-byte frames, three of which
// fit in one transport packet, as syncs in any data may happen to stand.
std::string tinyMpegFrames() {
    const std::string frame = test::mpegFrame(2, 3, 1, 1, 3);
    return frame + frame + frame;
}
// A 128-byte AC-3 frame (32 kbit/s, 48 kHz) and the sync word after it.
std::string ac3FrameAndSync() {
    return bytes({0x0B, 0x77, 0, 0, 0x00, 0x40, 0x40}) + zeros(121) + bytes({0x0B, 0x77});
}

std::string nullPackets(size_t until, std::string ts) {
    while (ts.size() < until) ts += tsPacket(0x1FFF, zeros(184), false);
    return ts;
}

// An MPEG-2 transport stream: the tables, a picture stream that opens with
// its sequence header and carries `inPicture` within one packet of a later
// picture, and `audio` as an MPEG audio stream.
std::string transportStream(const std::string& inPicture, const std::string& audio = {}) {
    uint8_t videoCc = 0, audioCc = 0;
    std::string ts = tsPacket(0, zeros(20), true);
    ts += tsPackets(0x100,
                    pes(0xE0,
                        sequenceHeader(352, 288, 2, 3, 2500) + sequenceExtension() +
                            gop(0, 0, 0, 0) + picture() + zeros(400),
                        0),
                    videoCc);
    if (!audio.empty()) ts += tsPackets(0x101, pes(0xC0, audio, 0), audioCc);
    ts += tsPackets(0x100, pes(0xE0, picture() + zeros(20) + inPicture + zeros(600)), videoCc);
    return nullPackets(40 * kTsPacketSize, ts);
}

std::string asM2ts(const std::string& ts) {
    std::string out;
    for (size_t at = 0; at + kTsPacketSize <= ts.size(); at += kTsPacketSize)
        out += bytes({0x12, 0x34, 0x56, 0x78}) + ts.substr(at, kTsPacketSize);
    return out;
}

// An MPEG-2 program stream whose audio packet holds whole MPEG audio frames.
std::string programStream() {
    const std::string frame = test::mpegFrame(3, 2, 10, 1, 0);
    return packHeader() +
           pes(0xE0, sequenceHeader(720, 576, 3, 3, 15000) + sequenceExtension() + gop(0, 0, 0, 0) +
                         picture() + zeros(2000)) +
           packHeader() + pes(0xC0, frame + frame + frame) + packHeader() +
           pes(0xE0, picture() + zeros(4000));
}

std::string ac3Elementary() {
    std::string out;
    for (int n = 0; n < 6; ++n) out += bytes({0x0B, 0x77, 0, 0, 0x1E, 0x40, 0xE0}) + zeros(1785);
    return out;
}

// Built files at two sizes: as they are (the picture parsers go first) and
// grown past 1 MiB (the audio parsers go first); under 10 MiB both, where the
// video parser would otherwise go first.
constexpr size_t kAudioClassSize = 0x140000;

TEST(Probe, MpegVideoFilesAreReadByTheVideoParserAndAudioFilesByTheirs) {
    const std::string mpegSyncInPicture = transportStream(tinyMpegFrames());
    const std::string ac3SyncInPicture = transportStream(ac3FrameAndSync());
    const std::string withAudio = transportStream("", tinyMpegFrames());
    struct Case {
        const char* fixture;
        std::string bytes;
        bool transport;
        const char* claimedAlone;  // the loosely-signed parser that reads it by itself
        const char* parser;        // what the probe must choose
    } cases[] = {
        {"mpeg-audio-sync-in-picture.ts", mpegSyncInPicture, true, "ParseMpegAudio",
         "ParseMpegVideo"},
        {"ac3-sync-in-picture.ts", ac3SyncInPicture, true, "ParseAc3", "ParseMpegVideo"},
        {"mpeg-audio-sync-in-picture.m2ts", asM2ts(mpegSyncInPicture), true, "ParseMpegAudio",
         "ParseMpegVideo"},
        {"ac3-sync-in-picture.m2ts", asM2ts(ac3SyncInPicture), true, "ParseAc3", "ParseMpegVideo"},
        {"mpeg-audio-stream.ts", withAudio, true, "ParseMpegAudio", "ParseMpegVideo"},
        {"mpeg-audio-packet.mpg", programStream(), false, "ParseMpegAudio", "ParseMpegVideo"},
        {"frames.mp3", test::mpegFrames(8), false, nullptr, "ParseMpegAudio"},
        {"tagged.mp3",
         test::id3Tag(3, {test::id3Frame(3, "TIT2", "\0Title"s)}) + test::mpegFrames(8), false,
         nullptr, "ParseMpegAudio"},
        {"mpeg2-layer3.mp3", tinyMpegFrames() + tinyMpegFrames(), false, nullptr, "ParseMpegAudio"},
        {"frames.ac3", ac3Elementary(), false, nullptr, "ParseAc3"},
    };
    for (const Case& c : cases) {
        for (const size_t size : {c.bytes.size(), kAudioClassSize}) {
            SCOPED_TRACE(std::string(c.fixture) + ", " + std::to_string(size) + " bytes");
            std::string bytes = c.bytes;
            if (c.transport && size > bytes.size()) {
                // Whole packets of the file's own size.
                const size_t packet = bytes[0] == 0x47 ? kTsPacketSize : kM2tsPacketSize;
                std::string filler = nullPackets(size - bytes.size(), "");
                bytes += packet == kTsPacketSize ? filler : asM2ts(filler);
            } else {
                bytes.resize(size, '\0');
            }
            MediaFile file(bytes);
            if (c.claimedAlone) {
                // The fault the probe must not pass on: the audio parser,
                // given the file, takes a sync inside it for a stream.
                EXPECT_EQ(parse(c.claimedAlone, file).code, 0);
                file.seek(0);
            }
            expectProbedAs(file, c.parser);
        }
    }
}

// A transport stream without MPEG video (H.264, or sound alone) is no file
// that our parsers read: every 188 bytes a packet header cuts its frames, so
// the syncs the audio parsers find there give wrong values.
TEST(Probe, TransportStreamWithoutMpegVideoIsRecognisedByNoParser) {
    uint8_t cc = 0;
    std::string audioOnly = tsPacket(0, zeros(20), true);
    for (int n = 0; n < 8; ++n) audioOnly += tsPackets(0x101, pes(0xC0, tinyMpegFrames()), cc);
    audioOnly = nullPackets(kAudioClassSize, audioOnly);
    for (const std::string& bytes : {audioOnly, asM2ts(audioOnly)}) {
        SCOPED_TRACE(bytes.size());
        MediaFile file(bytes);
        ASSERT_EQ(parse("ParseMpegAudio", file).code, 0);  // the fault, alone
        file.seek(0);
        const Outcome probed = probe(file);
        EXPECT_EQ(probed.code, -1);
        EXPECT_EQ(probed.parser, "");
        EXPECT_EQ(file.tell(), 0u);
    }
}

// Files made by a real encoder: MPEG-2 video with MPEG audio or AC-3 in
// transport streams of both packet sizes and in program streams, each as
// the video parser reads it; the elementary audio files as before.
TEST(Probe, GeneratedFilesByContent) {
    const struct {
        const char* file;
        const char* parser;
    } cases[] = {
        {"mpeg2-mp2.ts", "ParseMpegVideo"},
        {"mpeg2-ac3.ts", "ParseMpegVideo"},
        {"mpeg2-mp2.m2ts", "ParseMpegVideo"},
        {"clip.ts", "ParseMpegVideo"},
        {"clip-ac3.ts", "ParseMpegVideo"},
        {"clip.m2ts", "ParseMpegVideo"},
        {"clip.mpg", "ParseMpegVideo"},
        {"clip-mpeg2.mpg", "ParseMpegVideo"},
        {"clip.vob", "ParseMpegVideo"},
        {"tone.mp3", "ParseMpegAudio"},
        {"tone.mp2", "ParseMpegAudio"},
        {"tone.ac3", "ParseAc3"},
        {"tone.wav", "ParseWav"},
        {"clip.avi", "ParseAvi"},
        {"photo.jpg", "ParseJpeg"},
        {"picture.jp2", "ParseJp2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testmedia::generatedMedia(c.file);
        if (path.empty()) continue;
        MediaFile file;
        ASSERT_TRUE(file.open(path));
        expectProbedAs(file, c.parser);
    }
}

// The shared corpus's transport and program streams: those with MPEG video
// are read by the video parser, and no audio or picture parser claims any.
TEST(Probe, CorpusMpegStreams) {
    VELLORAN_SKIP_WITHOUT_CORPUS();
    namespace fs = std::filesystem;
    const fs::path root = testmedia::corpusDir();
    int files = 0;
    for (const char* folder : {"mpeg-ts", "mpeg-ps"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root / folder, ec)) {
            SCOPED_TRACE(e.path().string());
            MediaFile file;
            ASSERT_TRUE(file.open(e.path().string()));
            const Outcome probed = probe(file);
            EXPECT_TRUE(probed.parser.empty() || probed.parser == "ParseMpegVideo")
                << probed.parser;
            ++files;
        }
    }
    EXPECT_GT(files, 0);
    MediaFile sample;
    ASSERT_TRUE(sample.open((root / "mpeg-ts/hachoir__sample.ts").string()));
    const Outcome probed = probe(sample);
    EXPECT_EQ(probed.parser, "ParseMpegVideo");
    EXPECT_NE(probed.values.find("WIDTH=720 HEIGHT=576 "), std::string::npos) << probed.values;
    EXPECT_NE(probed.values.find("VIDEOCODEC=Mpeg-2 TS "), std::string::npos) << probed.values;
}

}  // namespace
}  // namespace velloran::media
