/*
 * Builds WAV, RIFX, AIFF and AC-3 byte images in memory and runs ParseWav, ParseAiff and ParseAc3
 * over them through run(), which starts each parse at offset 0 and checks that the file position
 * is left at 0. The wave cases check how the length is found: from the data chunk, from a fact
 * chunk when there is one, or from the bytes actually present when the data size is too large. The
 * AIFF cases check rate, bits, length and bitrate worked out from COMM and SSND. The AC-3 cases
 * check that a sync word counts only when the next frame's sync follows it, or when the frame runs
 * to the end of the file, or when the parse starts at a non-zero offset.
 */
#include "media/audio/ac3.h"
#include "media/audio/aiff.h"
#include "media/audio/wav.h"
#include "media/parsers.h"
#include "media/audio/parse_bytes.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

// Returns "WAVE", the given chunks in order, and a data chunk of dataSize zero bytes, all wrapped
// in a RIFF chunk, or in a RIFX chunk when bigEndian is set; bigEndian also sets the byte order of
// the chunk sizes.
std::string wavWithData(bool bigEndian, const std::vector<std::string>& chunks, uint32_t dataSize) {
    std::string body = "WAVE";
    for (const auto& c : chunks) body += c;
    body += dataChunkHeader(dataSize, bigEndian) + std::string(dataSize, '\0');
    return riffChunk(bigEndian ? "RIFX" : "RIFF", body, bigEndian);
}

// The same stream is parsed in little-endian (RIFF) and big-endian (RIFX) form, and the value
// streamed after each failed ASSERT shows which of the two it was.
TEST(Wav, CdQualityLengthFromTheDataChunk) {
    for (bool bigEndian : {false, true}) {
        Parsed p =
            run(ParseWav,
                wavWithData(bigEndian, {wavFmt(1, 2, 44100, 176400, 16, bigEndian)}, 10584000));
        ASSERT_EQ(p.code, kParseOk) << bigEndian;
        EXPECT_EQ(p.info.formatName, "WAVE");
        EXPECT_EQ(p.info.formatCode, kFormatWav);
        EXPECT_EQ(p.info.containerId, kContainerWav);
        EXPECT_EQ(p.info.signatureFound, 'Y');
        EXPECT_EQ(p.info.sampleRate, 44100u);
        EXPECT_EQ(p.info.channels, 2u);
        EXPECT_EQ(p.info.bitsPerSample, 16u);
        // The bitrate is 44100 * 2 * 16 / 1000 = 1411.2, cut down to 1411.
        EXPECT_EQ(p.info.bitrate, 1411u);
        EXPECT_EQ(p.info.audioCodecId, 11);
        EXPECT_EQ(p.info.lengthSeconds, 60);  // (10584000 + 8) / 176400
    }
}

// The fact chunk gives 2646000 samples, which is 60 s at 44100 Hz. The 999-byte data chunk alone
// would give 0 s, so 60 can only come from the fact chunk.
TEST(Wav, FactChunkLengthWinsAndListChunkIsSkipped) {
    std::string fact = riffChunk("fact", le32(2646000));
    Parsed p = run(ParseWav, wavWithData(false, {wavFmt(1, 2, 44100, 176400, 16), fact}, 999));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.lengthSeconds, 60);

    // The 4000-byte LIST chunk comes ahead of data, so the parser has to step over its whole body
    // to reach the data chunk and get the same 60 s.
    std::string list = riffChunk("LIST", std::string(4000, 'l'));
    Parsed q = run(ParseWav, wavWithData(false, {wavFmt(1, 2, 44100, 176400, 16), list}, 10584000));
    ASSERT_EQ(q.code, kParseOk);
    EXPECT_EQ(q.info.lengthSeconds, 60);
}

TEST(Wav, IncompleteFilesAreRecognisedButUnusable) {
    std::vector<std::string> ten;
    ten.push_back(wavFmt(1, 2, 44100, 176400, 16));
    // The fmt chunk plus nine junk chunks puts ten chunks ahead of data. That is enough for the
    // parser to stop looking, and the file is reported as unusable.
    for (int i = 0; i < 9; ++i) ten.push_back(riffChunk("junk", "xx"));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ten chunks before data", wavWithData(false, ten, 100)},
        {"fmt after data",
         riffChunk("RIFF", "WAVE" + dataChunkHeader(4) + "abcd" + wavFmt(1, 2, 44100, 176400, 16)) +
             std::string(20, '\0')},
        {"no data chunk", riffWave({wavFmt(1, 2, 44100, 176400, 16)})},
    };
    // In each of the three cases the RIFF/WAVE signature is seen ('Y'), but no format is named and
    // the code is kParseUnusable, not kParseNotThisFormat.
    for (const Case& c : cases) {
        Parsed p = run(ParseWav, c.bytes);
        EXPECT_EQ(p.code, kParseUnusable) << c.name;
        EXPECT_EQ(p.info.signatureFound, 'Y') << c.name;
        EXPECT_EQ(p.info.formatName, "UNKNOWN") << c.name;
    }
}

TEST(Wav, RejectsOtherFilesAndShortHeads) {
    // A RIFF file whose form type is not WAVE is another format. A 4-byte file is too short even
    // to read the head, so it gives a read error instead.
    EXPECT_EQ(run(ParseWav, "RIFF" + le32(100) + "AVI " + std::string(60, 0)).code,
              kParseNotThisFormat);
    EXPECT_EQ(run(ParseWav, std::string(60, 'x')).code, kParseNotThisFormat);
    EXPECT_EQ(run(ParseWav, "RIFF").code, kParseReadError);
}

TEST(Wav, DataSizeBeyondTheFileCountsTheBytesThere) {
    // A writer that could not go back to fill in the size leaves 0xFFFFFFFF.
    std::string file = riffWave({wavFmt(1, 2, 44100, 176400, 16)});
    // The file is cut to 36 bytes before the data chunk is appended, so that chunk follows the fmt
    // chunk directly.
    file.resize(36);
    // Only 352800 bytes follow the header that claims 0xFFFFFFFF. At 176400 bytes per second that
    // makes 2 s, so the length comes from the bytes that are actually there.
    file += dataChunkHeader(0xFFFFFFFF) + std::string(176400 * 2, '\0');
    Parsed p = run(ParseWav, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.lengthSeconds, 2);
}

TEST(Wav, FourBitAdpcmTakesTheByteRateOfItsFormatChunk) {
    // IMA ADPCM, 4 bits, mono 22050 Hz: 11100 bytes per second.
    Parsed p = run(ParseWav, wavWithData(false, {wavFmt(0x11, 1, 22050, 11100, 4)}, 111000));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.audioCodecId, 1);
    // The bitrate comes from the byte rate, not from bits × rate × channels: 11100 * 8 / 1000 =
    // 88.8, cut down to 88. The length is 111000 / 11100 = 10 s.
    EXPECT_EQ(p.info.bitrate, 88u);
    EXPECT_EQ(p.info.lengthSeconds, 10);
}

// The COMM sample rate is an 80-bit extended float. Each row checks that it reads back as the
// whole rate. Bytes per second are rate × channels × bits / 8, for example 22050 × 1 × 1 = 22050,
// giving 1323000 / 22050 = 60 s and a bitrate of 176.4, shown as 176.
TEST(Aiff, SampleRateFromTheExtendedValue) {
    struct Case {
        uint32_t rate;
        uint16_t channels, bits;
        uint32_t ssnd;
        int seconds;
        uint32_t bitrate;
    } cases[] = {
        {44100, 2, 16, 10584000, 60, 1411},
        {22050, 1, 8, 1323000, 60, 176},
        {48000, 2, 24, 288000, 1, 2304},
    };
    for (const Case& c : cases) {
        Parsed p = run(ParseAiff, aiff(c.channels, c.bits, c.rate, c.ssnd));
        ASSERT_EQ(p.code, kParseOk) << c.rate;
        EXPECT_EQ(p.info.sampleRate, c.rate);
        EXPECT_EQ(p.info.channels, c.channels);
        EXPECT_EQ(p.info.bitsPerSample, c.bits);
        EXPECT_EQ(p.info.lengthSeconds, c.seconds) << c.rate;
        EXPECT_EQ(p.info.bitrate, c.bitrate) << c.rate;
        EXPECT_EQ(p.info.formatName, "AIFF");
        EXPECT_EQ(p.info.formatCode, kFormatAiff);
        EXPECT_EQ(p.info.containerId, kContainerAiff);
        EXPECT_EQ(p.info.audioCodecId, 12);
    }
}

TEST(Aiff, ChunksBeforeCommAndLargeChunksAreWalked) {
    std::string small = "NAME" + be32(4) + "name";
    std::string large = "APPL" + be32(5000) + std::string(5000, 'a');
    // A 4-byte NAME chunk and a 5000-byte APPL chunk come ahead of COMM. 176400 bytes of sound at
    // 176400 bytes per second make 1 s.
    Parsed p = run(ParseAiff, aiff(2, 16, 44100, 176400, {small, large}));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.lengthSeconds, 1);
}

TEST(Aiff, RejectsCompressedAndTruncatedFiles) {
    std::string aifc = aiff(2, 16, 44100, 100);
    // Offset 8 holds the form type, after "FORM" and the 4-byte size, so this turns the file into
    // AIFC, which ParseAiff does not take.
    aifc.replace(8, 4, "AIFC");
    EXPECT_EQ(run(ParseAiff, aifc).code, kParseNotThisFormat);
    EXPECT_EQ(run(ParseAiff, "FORM").code, kParseReadError);
    // COMM claims 18 bytes, but the file ends after the 2-byte channel count, so reading the rest
    // of COMM fails.
    std::string cut = "FORM" + be32(100) + "AIFF" + "COMM" + be32(18) + be16(2);
    EXPECT_EQ(run(ParseAiff, cut).code, kParseReadError);
    std::string hugeChunk = "FORM" + be32(100) + "AIFF" + "APPL" + be32(0xFFFFFFF0) + "x"s;
    // The padding makes the head readable. The APPL chunk's size of 0xFFFFFFF0 then runs far
    // beyond the 40-byte file, and walking past it gives a read error.
    hugeChunk.resize(40, '\0');
    EXPECT_EQ(run(ParseAiff, hugeChunk).code, kParseReadError);
}

// One sync frame of `size` bytes (1792: 448 kbit/s at 48 kHz).
std::string ac3Frame(uint8_t byte4, uint8_t byte6, size_t size = 1792) {
    // The bytes at index 4 and 6 are the ones the tests vary. Index 5 always holds 0x40, and the
    // rest of the frame is zero bytes up to size.
    std::string f = "\x0B\x77\x00\x00"s;
    f += char(byte4);
    f += '\x40';
    f += char(byte6);
    f.resize(size, '\0');
    return f;
}

TEST(Ac3, TheFirstUsableSyncFrameGivesTheStream) {
    std::string file = ac3Frame(0x1E, 0xE0);
    // A second copy of the frame puts a sync word right where the first frame ends. The length is
    // still 0: 3584 bytes at 448000 / 8 = 56000 bytes/s is 0.064 s, cut down to 0.
    file += file;
    Parsed p = run(ParseAc3, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.sampleRate, 48000u);
    EXPECT_EQ(p.info.bitrate, 448u);
    EXPECT_EQ(p.info.channels, 5u);
    EXPECT_EQ(*p.info.channelType, "3/2 L,C,R,SL,SR");
    EXPECT_EQ(*p.info.audioCodec, "AC3");
    EXPECT_EQ(p.info.formatName, "AC3");
    EXPECT_EQ(p.info.formatCode, kFormatAc3);
    EXPECT_EQ(p.info.containerId, kContainerAc3);
    EXPECT_EQ(p.info.audioCodecId, 18);
    EXPECT_EQ(p.info.signatureFound, 'Y');
    EXPECT_EQ(p.info.lengthSeconds, 0);  // 3584 bytes at 56000 bytes/s

    // Syncs with a reserved rate or frame size are passed over.
    std::string later = "\x00\x0B\x77\x00\x00\xC0\x00\x00"s + "\x0B\x77\x00\x00\x26\x00\x00"s +
                        std::string(3000, '\0') + ac3Frame(0x54, 0x40, 834);  // 192k, 44.1k
    // The accepted 834-byte frame ends exactly at the end of the file, so it is taken without a
    // following sync. signatureFound is 'N' here, where the file does not begin with the accepted
    // frame, against 'Y' above, where it does.
    Parsed q = run(ParseAc3, later);
    ASSERT_EQ(q.code, kParseOk);
    EXPECT_EQ(q.info.sampleRate, 44100u);
    EXPECT_EQ(q.info.bitrate, 192u);
    EXPECT_EQ(q.info.channels, 2u);
    EXPECT_EQ(*q.info.channelType, "2/0 L,R");
    EXPECT_EQ(q.info.signatureFound, 'N');
}

TEST(Ac3, ASyncWordWithoutItsNextFrameIsNotTaken) {
    // A sync word found by chance in other data: the frame it announces is
    // not followed by the next sync word. Inside a container (a start
    // offset) the stream id has said AC-3 already, and the frame is taken.
    std::string chance = ac3Frame(0x1E, 0xE0) + std::string(3000, '\x55');
    // Without the start offset the 0x55 filler, where the next sync should be, makes the parser
    // reject the file.
    EXPECT_EQ(run(ParseAc3, chance).code, kParseNotThisFormat);
    std::string contained = std::string(16, '\0') + chance;
    // ParseAc3 is called directly because run() always passes a start of 0, and this case needs a
    // start of 16.
    Parsed inside;
    InitMediaInfo(&inside.info);
    MediaFile file(contained);
    EXPECT_EQ(ParseAc3(&inside.info, &file, 16), kParseOk);
    // A real stream of several frames, and a last frame cut by the end.
    EXPECT_EQ(run(ParseAc3, ac3Frame(0x1E, 0xE0) + ac3Frame(0x1E, 0xE0) + "\x0B\x77").code,
              kParseOk);
    // A frame cut to 900 of its 1792 bytes by the end of the file is still taken.
    EXPECT_EQ(run(ParseAc3, ac3Frame(0x1E, 0xE0).substr(0, 900)).code, kParseOk);
}

TEST(Ac3, AFileWithoutSyncIsNotAc3) {
    Parsed p = run(ParseAc3, std::string(10000, '\x55'));
    EXPECT_EQ(p.code, kParseNotThisFormat);
    EXPECT_EQ(p.info.formatName, "UNKNOWN");
    // An empty file is simply not AC-3. The 2-byte sync word alone gives a read error, because the
    // frame header after it cannot be read.
    EXPECT_EQ(run(ParseAc3, "").code, kParseNotThisFormat);
    EXPECT_EQ(run(ParseAc3, "\x0B\x77").code, kParseReadError);
}

}  // namespace
}  // namespace velloran::media
