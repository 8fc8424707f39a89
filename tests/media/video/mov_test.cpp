// QuickTime/MP4 atoms: movie header, tracks, sample tables, compressed headers.
#include "media/video/mov_build.h"
#include "media/video/mov.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

TEST(Mov, MovieHeaderTracksAndRememberedSize) {
    // 54,000 / 600 = 90 s; 2250 frames over it: 25 fps. The "mdat" after the
    // movie header claims 11,250,000 bytes: 11,250,000 / (90 x 125) = 1000.
    const std::string file = kFtyp + movie(600, 54000) + be32(11250000) + "mdat" + zeros(100);
    // The mdat size comes from its header, not from the 100 bytes that follow, so the bit rate
    // rests on the claimed size.
    Parsed p(ParseMov, file);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.lengthSeconds, 90);
    EXPECT_DOUBLE_EQ(p.info.fps, 25);
    EXPECT_EQ(p.info.bitrate, 1000u);
    EXPECT_EQ(p.text("VIDEOCODEC"), "mp4v");
    EXPECT_EQ(p.info.videoCodecId, 9);
    EXPECT_EQ(p.info.width, 640u);
    EXPECT_EQ(p.info.height, 480u);
    EXPECT_EQ(p.text("SCREENRATIO"), "4:3");
    EXPECT_EQ(p.text("AUDIOCODEC"), "mp4a");
    EXPECT_EQ(p.info.audioCodecId, 19);
    EXPECT_EQ(p.info.channels, 2u);
    EXPECT_EQ(p.info.bitsPerSample, 16u);
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.formatName, "MOV");
    EXPECT_EQ(p.info.formatCode, 275u);
    EXPECT_EQ(p.info.containerId, 10);
    EXPECT_EQ(p.info.signatureFound, 'Y');
}

TEST(Mov, MediaDataBeforeTheMovieHeaderIsSkipped) {
    const std::string file =
        kFtyp + atom("mdat", zeros(120000)) + atom("free", "") + movie(600, 54000, "SVQ3");
    Parsed p(ParseMov, file);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.lengthSeconds, 90);
    EXPECT_EQ(p.info.videoCodecId, 19);
    // Here the bit rate is the whole file's length over 90 s, in units of 125 bytes.
    EXPECT_EQ(p.info.bitrate, uint32_t(file.size() / (90 * 125)));
}

TEST(Mov, LargeAtomSizes) {
    // Media data with a 64-bit size before the movie header is skipped by it;
    // its size is remembered.
    const std::string before =
        kFtyp + be32(1) + "mdat" + be64(16 + 1000) + zeros(1000) + movie(600, 54000);
    Parsed p(ParseMov, before);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.lengthSeconds, 90);
    EXPECT_EQ(p.info.width, 640u);

    // The media data claims 11.25 GB with no body present; only the claimed size is used.
    Parsed huge(ParseMov, kFtyp + movie(600, 54000) + be32(1) + "mdat" + be64(11250000000ull));
    ASSERT_EQ(huge.code, 0);
    EXPECT_EQ(huge.info.bitrate, 1000000u);  // 11,250,000,000 / (90 x 125)

    // A movie header and a track with 64-bit sizes are entered past 16 bytes.
    const std::string inner = mvhd(600, 54000) + track(true, stsd(videoEntry("mp4v", 320, 240)));
    // The 64-bit moov size counts its 16-byte header, so the children start 16 bytes in rather
    // than 8.
    Parsed large(ParseMov, kFtyp + be32(1) + "moov" + be64(inner.size() + 16) + inner);
    ASSERT_EQ(large.code, 0);
    EXPECT_EQ(large.info.lengthSeconds, 90);
    EXPECT_EQ(large.info.width, 320u);
    const std::string stsdBody = zeros(4) + be32(1) + videoEntry("SVQ1", 160, 120);
    Parsed largeInner(
        ParseMov, kFtyp + atom("moov", be32(1) + "stsd" + be64(stsdBody.size() + 16) + stsdBody));
    // A sample description with a 64-bit size inside the movie atom parses too.
    EXPECT_EQ(largeInner.code, 0);
}

TEST(Mov, FrameRateUsesTheExactDuration) {
    // 8008 / 600 = 13.35 s (13 whole seconds); 400 frames: 29.97 fps, not 30.8.
    Parsed p(ParseMov, kFtyp + movie(600, 8008, "avc1", 400));
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.lengthSeconds, 13);
    EXPECT_NEAR(p.info.fps, 29.97, 0.01);
    EXPECT_EQ(p.info.videoCodecId, 1);

    // Version 1 headers keep 64-bit times further on.
    Parsed v1(ParseMov, kFtyp + atom("moov", mvhd64(44100, 44100ull * 209)));
    // 44,100 x 209 units at a scale of 44,100 give 209 s, read from the 64-bit duration field.
    EXPECT_EQ(v1.info.lengthSeconds, 209);
}

TEST(Mov, SoundFormats) {
    // Each four-byte format maps to its own name and id; the first holds a zero byte, so it is
    // built as a std::string literal that keeps its full length.
    for (auto [format, name, id] :
         {std::tuple{"ms\0U"s, ".mp3", 2}, std::tuple{"QDM2"s, "QDM2", 20},
          std::tuple{"alac"s, "alac", 1}}) {
        Parsed p(ParseMov,
                 kFtyp + atom("moov", track(false, stsd(soundEntry(format, 1, 8, 8000)))));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.text("AUDIOCODEC"), name);
        EXPECT_EQ(p.info.audioCodecId, id);
    }
}

// An "mp4a" entry whose "esds" holds `config` as the audio specific
// configuration; `cut` bytes are taken off the descriptors' end.
std::string aacEntry(uint16_t entryChannels, const std::string& config, size_t cut = 0) {
    // Three nested descriptors, each a tag byte then its length, built innermost first: the
    // configuration, the decoder configuration around it, and the stream descriptor around that.
    std::string decoderSpecific = "\x05"s + char(config.size()) + config;
    // 13 counts the fixed decoder configuration bytes (two, then eleven zeros) ahead of the inner
    // descriptor.
    std::string decoderConfig =
        "\x04"s + char(13 + decoderSpecific.size()) + "\x40\x15" + zeros(11) + decoderSpecific;
    // The stream descriptor's length is written over three bytes, two 0x80 continuation bytes then
    // the value; 3 counts the zero bytes ahead of the decoder configuration.
    std::string es = "\x03\x80\x80"s + char(3 + decoderConfig.size()) + zeros(3) + decoderConfig;
    // Cutting bytes off the end leaves the declared lengths longer than what is actually there.
    es.resize(es.size() - cut);
    std::string esds = atom("esds", zeros(4) + es);
    // The entry gives its own channel count and 44100 Hz; the esds atom follows its 36 fixed
    // bytes.
    return be32(uint32_t(36 + esds.size())) + "mp4a" + zeros(16) + be16(entryChannels) + be16(16) +
           zeros(4) + be16(44100) + zeros(2) + esds;
}

TEST(Mov, AacChannelsComeFromTheDecoderConfiguration) {
    const struct {
        std::string config;
        size_t cut;
        int channels;
    } cases[] = {
        {"\x12\x08"s, 0, 1},              // AAC LC, 44.1 kHz, mono
        {"\x12\x10"s, 0, 2},              // stereo
        {"\x11\xB0"s, 0, 6},              // 48 kHz, 5.1
        {"\x11\xB8"s, 0, 8},              // 7.1
        {"\x12\x00"s, 0, 2},              // configuration 0: the entry's value stays
        {"\xF8\x40\x20"s, 0, 1},          // an escaped object type, mono
        {"\x17\x80\xBB\x80\x08"s, 0, 1},  // an explicit frequency, mono
        {"\x12\x08"s, 3, 2},              // descriptors cut short: the entry's value
        {"\x12"s, 0, 2},                  // a configuration too short to say
    };
    for (const auto& c : cases) {
        Parsed p(ParseMov, kFtyp + atom("moov", track(false, stsd(aacEntry(2, c.config, c.cut)))));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.channels, c.channels) << testing::PrintToString(c.config);
        // The rate always comes from the entry, even where the configuration names another
        // frequency.
        EXPECT_EQ(p.info.sampleRate, 44100);
    }
}

std::string compressedMovie(const std::string& moov, uint32_t claimedSize = 0) {
    // compressBound gives the worst-case output size; compress sets packedSize to the length it
    // wrote, and the buffer is cut to that length.
    uLongf packedSize = compressBound(uLong(moov.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(moov.data()), uLong(moov.size()));
    packed.resize(packedSize);
    // The cmvd body starts with the unpacked size, which claimedSize can overstate, followed by
    // the zlib stream.
    return atom(
        "moov",
        atom("cmov",
             atom("dcom", "zlib") +
                 atom("cmvd", be32(claimedSize ? claimedSize : uint32_t(moov.size())) + packed)));
}

TEST(Mov, CompressedMovieHeaderGivesThePlainValues) {
    const std::string plain = kFtyp + movie(600, 54000) + atom("mdat", zeros(1000));
    const std::string packed =
        kFtyp + compressedMovie(movie(600, 54000)) + atom("mdat", zeros(1000));
    // The same movie, plain and packed, must give the same values.
    Parsed a(ParseMov, plain), b(ParseMov, packed);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(b.info.lengthSeconds, a.info.lengthSeconds);
    EXPECT_EQ(b.info.fps, a.info.fps);
    EXPECT_EQ(b.info.width, a.info.width);
    EXPECT_EQ(b.info.height, a.info.height);
    EXPECT_EQ(b.text("VIDEOCODEC"), a.text("VIDEOCODEC"));
    EXPECT_EQ(b.text("AUDIOCODEC"), a.text("AUDIOCODEC"));
    EXPECT_EQ(b.info.sampleRate, a.info.sampleRate);
    EXPECT_EQ(b.info.formatName, "MOV");

    // A claimed size beyond the cap is not allocated; broken data fails.
    EXPECT_EQ(Parsed(ParseMov, kFtyp + compressedMovie(movie(600, 54000), 0xFFFFFFF0)).code, -1);
    // A claimed size of 0xFFFFFFF0 gives -1 without allocating. Here a byte inside the packed
    // stream, 20 from the end, is flipped so that inflating fails.
    std::string broken = kFtyp + compressedMovie(movie(600, 54000));
    broken[broken.size() - 20] ^= 0x55;
    EXPECT_EQ(Parsed(ParseMov, broken).code, -1);
    // A method other than zlib is refused, and so is a packed header nested inside another.
    EXPECT_EQ(Parsed(ParseMov, kFtyp + atom("moov", atom("cmov", atom("dcom", "lzw ")))).code, -1);
    // A compressed header inside a compressed header is not followed.
    EXPECT_EQ(Parsed(ParseMov, kFtyp + compressedMovie(compressedMovie(movie(600, 54000)))).code,
              -1);
}

TEST(Mov, AtomSizesThatEndTheWalk) {
    struct Case {
        const char* name;
        std::string file;
        int code;
        int32_t length;
    };
    const std::string moov = movie(600, 54000);
    // Before the movie header, a zero size or a size past the file ends the walk with -2. Inside
    // it, a zero size stops the walk and keeps the values already read. A first atom of unknown
    // type gives -1.
    const Case cases[] = {
        {"size 0 before the movie header", kFtyp + be32(0) + "free" + moov, -2, 0},
        {"size 0 inside it", kFtyp + atom("moov", mvhd(600, 54000) + be32(0) + "udta"), 0, 90},
        {"larger than the file before it", kFtyp + be32(0x7FFFFFFF) + "free" + moov, -2, 0},
        {"64-bit size shorter than its header", kFtyp + be32(1) + "mdat" + be64(12) + moov, -2, 0},
        {"64-bit size cut short", kFtyp + be32(1) + "mda", -2, 0},
        {"unknown first atom", atom("abcd", zeros(10)) + moov, -1, 0},
        {"truncated movie header", (kFtyp + moov).substr(0, 200), -2, 0},
        {"empty", "", -1, 0},
        {"too short", "\0\0\0\x08"s + "fty", -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(ParseMov, c.file);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.info.lengthSeconds, c.length);
        // A failed parse leaves the format name at "UNKNOWN".
        EXPECT_EQ(p.info.formatName, c.code == 0 ? "MOV" : "UNKNOWN");
    }

    // An atom list that never ends: the cap stops the walk with what it read.
    std::string endless;
    // Empty udta atoms of 8 bytes each fill the cap. The second header, 6000 / 600 = 10 s, is
    // never reached, so the length stays 90.
    for (int n = 0; n < kMovMaxAtoms; ++n) endless += atom("udta", "");
    Parsed capped(ParseMov, kFtyp + atom("moov", mvhd(600, 54000) + endless + mvhd(600, 6000)));
    EXPECT_EQ(capped.code, 0);
    EXPECT_EQ(capped.info.lengthSeconds, 90);
}

}  // namespace
}  // namespace velloran::media
