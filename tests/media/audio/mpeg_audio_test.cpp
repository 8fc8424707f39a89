/*
 * Tests the MPEG audio parser on byte strings built by the shared fixtures: plain frames, Xing and
 * VBRI headers, ID3v2 tags in front and ID3v1 tags at the end. Every case except the start-offset
 * test goes through parse. parse wraps the bytes in a MediaFile, seeks to the start offset and
 * calls ParseMpegAudio. It then requires the file position to be back at that offset. Fields are
 * read back through text, so an unset field compares as a string. The last test checks the bounds
 * of the ID3 genre list directly.
 */
#include "media/audio/id3.h"
#include "media/audio/mpeg_audio.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

namespace velloran::media {
using namespace std::string_literals;
namespace {

using namespace test;

// Parser return code paired with the MediaInfo it filled, so one call gives a test both.
struct Parsed {
    int code;
    MediaInfo info;
};

// A start of zero or below seeks to 0, but the raw value is still passed on. The check at the end
// requires the parser to restore the position it was handed.
Parsed parse(const std::string& bytes, int64_t start = 0) {
    Parsed p;
    InitMediaInfo(&p.info);
    MediaFile file(bytes);
    file.seek(start > 0 ? uint64_t(start) : 0);
    p.code = ParseMpegAudio(&p.info, &file, start);
    EXPECT_EQ(file.tell(), start > 0 ? uint64_t(start) : 0u) << "file left at the start offset";
    return p;
}

// An unset MediaText becomes "<absent>", so a missing field differs from one set to an empty
// string.
std::string text(const MediaText& t) {
    return t ? *t : "<absent>";
}

// Without a Xing or VBRI header the length is the byte count over the byte rate, with integer
// division, so under a second of audio reports 0.
TEST(MpegAudio, PlainFramesGiveRateModeCodecAndLengthFromSize) {
    Parsed p = parse(mpegFrames(20));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.formatName, "MP3");
    EXPECT_EQ(p.info.formatCode, kFormatMpegAudio);
    EXPECT_EQ(p.info.containerId, kContainerMpegAudio);
    EXPECT_EQ(p.info.signatureFound, 'Y');
    EXPECT_EQ(p.info.bitrate, 128u);
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.channels, 2u);
    EXPECT_EQ(text(p.info.channelType), "Joint Stereo");
    EXPECT_EQ(text(p.info.audioCodec), "Mpeg-1 Layer3");
    EXPECT_EQ(p.info.audioCodecId, 2);
    EXPECT_EQ(p.info.lengthSeconds, 0);  // 8340 bytes at 16000 bytes/s
}

// version 3, 2 and 0 give MPEG-1, MPEG-2 and MPEG-2.5, as the expected names show. The same
// bitrate index maps to a different rate per version and layer. For example, index 4 is 128 kbit/s
// for MPEG-1 Layer1 but 64 for Layer2.
TEST(MpegAudio, CodecTableByVersionAndLayer) {
    struct Case {
        int version, layer, bitrateIndex;
        const char* codec;
        int id;
        uint32_t rate, bitrate;
    } cases[] = {
        {3, 1, 4, "Mpeg-1 Layer1", 4, 44100, 128}, {3, 2, 4, "Mpeg-1 Layer2", 3, 44100, 64},
        {2, 1, 4, "Mpeg-2 Layer1", 7, 22050, 64},  {2, 2, 4, "Mpeg-2 Layer2", 6, 22050, 32},
        {2, 3, 8, "Mpeg-2 Layer3", 5, 22050, 64},  {0, 3, 8, "Mpeg-25 Layer3", 8, 11025, 64},
        {0, 2, 8, "Mpeg-25 Layer2", 9, 11025, 64},
    };
    for (const Case& c : cases) {
        std::string frames;
        // Three frames, because a single frame is rejected (see the "one frame only" case). The
        // last argument, 3, yields the mono expectations checked below.
        for (int i = 0; i < 3; ++i) frames += mpegFrame(c.version, c.layer, c.bitrateIndex, 0, 3);
        Parsed p = parse(frames);
        ASSERT_EQ(p.code, kParseOk) << c.codec;
        EXPECT_EQ(text(p.info.audioCodec), c.codec);
        EXPECT_EQ(p.info.audioCodecId, c.id);
        EXPECT_EQ(p.info.sampleRate, c.rate) << c.codec;
        EXPECT_EQ(p.info.bitrate, c.bitrate) << c.codec;
        EXPECT_EQ(text(p.info.channelType), "Mono");
        EXPECT_EQ(p.info.channels, 1u);
    }
}

TEST(MpegAudio, XingHeaderGivesAverageRateAndLength) {
    // The Xing frame reports 1000 frames and 417960 bytes. The average frame size of 417 bytes
    // comes from integer division, and the bitrate is truncated to whole kbit/s.
    Parsed p = parse(xingFrame(1000, 417960) + mpegFrames(3));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.bitrate, 127u);      // 417 * 44100 / 144 = 127706 bit/s
    EXPECT_EQ(p.info.lengthSeconds, 26);  // 417960 * 8 / 127706
}

TEST(MpegAudio, XingOfMpeg2LayerThreeUsesItsHalfFrame) {
    // MPEG-2 layer III stereo: 576 samples per frame, Xing at offset 21.
    std::string first = mpegFrame(2, 3, 8, 0, 0);  // 64 kbit/s, 22050 Hz
    // Flags value 3 marks both the frame count and the byte count as present, and the expected
    // length needs both.
    std::string xing = "Xing" + be32(3) + be32(1000) + be32(208000);
    // replace overwrites bytes inside the frame rather than inserting them. The frame keeps its
    // length, so the next header still lies exactly one frame on.
    first.replace(21, xing.size(), xing);
    Parsed p = parse(first + mpegFrame(2, 3, 8, 0, 0) + mpegFrame(2, 3, 8, 0, 0));
    ASSERT_EQ(p.code, kParseOk);
    // 208 bytes per frame * 22050 / 72 = 63700 bit/s; 208000 * 8 / 63700 = 26 s.
    EXPECT_EQ(p.info.bitrate, 63u);
    EXPECT_EQ(p.info.lengthSeconds, 26);
}

TEST(MpegAudio, VbriHeaderGivesTheLengthToo) {
    // Bitrate index 9 with joint stereo. MPEG-1 stereo side information is 32 bytes, which places
    // VBRI at offset 36.
    std::string first = mpegFrame(3, 3, 9, 0, 1);
    // VBRI fields in order: version, delay, quality, byte count 835900, frame count 2000. 835900 /
    // 2000 truncates to the 417-byte frame used below.
    std::string vbri = "VBRI" + be16(1) + be16(0) + be16(75) + be32(835900) + be32(2000);
    first.replace(36, vbri.size(), vbri);
    Parsed p = parse(first + mpegFrames(2));
    ASSERT_EQ(p.code, kParseOk);
    // 417 bytes per frame * 44100 / 144 = 127706 bit/s, 835900 * 8 / 127706 = 52 s.
    EXPECT_EQ(p.info.bitrate, 127u);
    EXPECT_EQ(p.info.lengthSeconds, 52);
}

TEST(MpegAudio, RejectsWhatIsNotMpegAudio) {
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {
        {"empty", "", kParseNotThisFormat},
        {"two bytes", "\xFF\xFB", kParseNotThisFormat},
        {"text", std::string(5000, 'a'), kParseNotThisFormat},
        {"one frame only", mpegFrame(3, 3, 9, 0, 1), kParseNotThisFormat},
        {"reserved version",
         std::string(mpegHeader(1, 3, 9, 0, 0)) + std::string(600, 0) + mpegHeader(1, 3, 9, 0, 0) +
             std::string(600, 0),
         kParseNotThisFormat},
        {"two headers that are not a frame apart",
         mpegHeader(3, 3, 9, 0, 1) + std::string(600, 0) + mpegHeader(3, 3, 9, 0, 1) +
             std::string(600, 0),
         kParseNotThisFormat},
        {"free-format headers (no frame length to follow)",
         mpegHeader(3, 3, 0, 0, 1) + mpegHeader(3, 3, 0, 0, 1) + std::string(600, 0),
         kParseNotThisFormat},
        {"bitrate index 15",
         "\xFF\xFB\xF0\x00" + std::string(600, 0) + "\xFF\xFB\xF0\x00" + std::string(600, 0),
         kParseNotThisFormat},
    };
    // Empty input is checked only for its code. Every other case must also leave the format name
    // at UNKNOWN.
    for (const Case& c : cases) {
        Parsed p = parse(c.bytes);
        EXPECT_EQ(p.code, c.code) << c.name;
        if (!c.bytes.empty()) {
            EXPECT_EQ(p.info.formatName, "UNKNOWN") << c.name;
        }
    }
}

TEST(MpegAudio, StartOffsetSkipsLeadingBytesAndKeepsSignatureFlag) {
    // The 100 leading bytes are not frames, so they are found only by starting at offset 100.
    std::string bytes = std::string(100, 'x') + mpegFrames(3);
    MediaInfo info;
    InitMediaInfo(&info);
    // The flag is set beforehand so the test can see that a nonzero start leaves it alone.
    info.signatureFound = 'Y';
    MediaFile file(bytes);
    file.seek(100);
    EXPECT_EQ(ParseMpegAudio(&info, &file, 100), kParseOk);
    EXPECT_EQ(info.signatureFound, 'Y');  // only a parse from the start resets it
    EXPECT_EQ(file.tell(), 100u);
}

TEST(MpegAudio, Id3v2TagIsReadAndTakesPrecedenceOverId3v1) {
    // Each text payload begins with encoding byte 0, Latin-1. TCON "(17)" is a numeric genre
    // reference.
    std::string tag = id3Tag(3,
                             {id3Frame(3, "TIT2", std::string("\0Song", 5)),
                              id3Frame(3, "TPE1", std::string("\0Band", 5)),
                              id3Frame(3, "TALB", std::string("\0Disc", 5)),
                              id3Frame(3, "TYER",
                                       std::string("\0"
                                                   "1999",
                                                   5)),
                              id3Frame(3, "TCON", std::string("\0(17)", 5))},
                             64);
    // The ID3v1 tag also carries a comment, "c". Because comment stays absent below, the v1 fields
    // are not merged in when a v2 tag is present, not even for fields the v2 tag lacks.
    std::string file = tag + mpegFrames(3) + id3v1("Old", "OldBand", "OldDisc", "1980", "c", 0);
    Parsed p = parse(file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.formatName, "MP3_ID3v2");
    EXPECT_EQ(text(p.info.title), "Song");
    EXPECT_EQ(text(p.info.artist), "Band");
    EXPECT_EQ(text(p.info.album), "Disc");
    EXPECT_EQ(text(p.info.year), "1999");
    EXPECT_EQ(text(p.info.genre), "Rock");
    EXPECT_EQ(text(p.info.comment), "<absent>");
}

TEST(MpegAudio, Id3v1AtTheEndAloneGivesTheFields) {
    // ID3v1 genre byte 27 maps to "Trip-Hop". With no v2 tag the format name stays plain MP3.
    std::string file = mpegFrames(4) + id3v1("Title", "Artist", "Album", "2001", "Note", 27);
    Parsed p = parse(file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.formatName, "MP3");
    EXPECT_EQ(text(p.info.title), "Title");
    EXPECT_EQ(text(p.info.artist), "Artist");
    EXPECT_EQ(text(p.info.album), "Album");
    EXPECT_EQ(text(p.info.year), "2001");
    EXPECT_EQ(text(p.info.comment), "Note");
    EXPECT_EQ(text(p.info.genre), "Trip-Hop");
}

TEST(MpegAudio, Id3v1TextIsLatin1) {
    Parsed p = parse(mpegFrames(3) + id3v1("Caf\xE9", "", "", "", "", 255));
    ASSERT_EQ(p.code, kParseOk);
    // Latin-1 byte E9 comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(text(p.info.title), "Caf\xC3\xA9");
    EXPECT_EQ(text(p.info.genre), "<absent>");  // 255 is no list entry
}

// A tag of one frame in front of two MPEG frames, read back as a field.
std::string fieldOf(int version, const char* id, const std::string& payload,
                    MediaText MediaInfo::*field) {
    // The member pointer picks which MediaInfo field the caller gets back.
    Parsed p = parse(id3Tag(version, {id3Frame(version, id, payload)}) + mpegFrames(3));
    EXPECT_EQ(p.code, kParseOk);
    return text(p.info.*field);
}

// The first payload byte selects the encoding: 0 Latin-1, 1 UTF-16 with BOM, 2 UTF-16BE without
// BOM, 3 UTF-8. An invalid UTF-8 byte FF is kept as U+00FF, and text after the first terminator is
// dropped.
TEST(MpegAudio, TextFramesDecodeByTheirEncoding) {
    struct Case {
        const char* name;
        int version;
        std::string payload;
        const char* expected;
    } cases[] = {
        {"latin-1", 3, std::string("\0Gr\xFC\xDF", 5), "Gr\xC3\xBC\xC3\x9F"},
        {"utf-16 le bom", 3, "\x01" + utf16le(u"Gr\u00fc\u00df \u266b", true) + "\0\0"s,
         "Gr\xC3\xBC\xC3\x9F \xE2\x99\xAB"},
        {"utf-16 be bom", 3, "\x01" + utf16be(u"\u266bX", true),
         "\xE2\x99\xAB"
         "X"},
        {"utf-16 be", 4, "\x02" + utf16be(u"Ab\u00e9", false), "Ab\xC3\xA9"},
        {"utf-8", 4,
         "\x03"
         "Ab\xC3\xA9",
         "Ab\xC3\xA9"},
        {"invalid utf-8 repaired", 4,
         "\x03"
         "A\xFF",
         "A\xC3\xBF"},
        {"stops at terminator", 3, std::string("\0One\0Two", 8), "One"},
        {"2.2 frame", 2, std::string("\0Old", 4), "Old"},
    };
    for (const Case& c : cases) {
        // ID3v2.2 frames use three-character identifiers.
        const char* id = c.version == 2 ? "TT2" : "TIT2";
        EXPECT_EQ(fieldOf(c.version, id, c.payload, &MediaInfo::title), c.expected) << c.name;
    }
}

TEST(MpegAudio, CommentIsItsTextAlone) {
    // A COMM payload is encoding, a three-byte language, a terminated description and then the
    // text. Only the text is kept.
    EXPECT_EQ(fieldOf(3, "COMM", std::string("\0eng\0nice", 9), &MediaInfo::comment), "nice");
    // In UTF-16 each string carries its own BOM and the description ends with two zero bytes.
    EXPECT_EQ(fieldOf(3, "COMM",
                      "\x01"
                      "eng" +
                          utf16le(u"desc", true) + "\0\0"s + utf16le(u"nice", true),
                      &MediaInfo::comment),
              "nice");
    EXPECT_EQ(fieldOf(2, "COM", std::string("\0eng\0old", 8), &MediaInfo::comment), "old");
}

TEST(MpegAudio, GenreReferences) {
    struct Case {
        int version;
        std::string payload;
        const char* expected;
    } cases[] = {
        {3, std::string("\0(17)", 5), "Rock"},
        {3, std::string("\0(0)", 4), "Blues"},
        {3, std::string("\0(RX)", 5), "(RX)"},
        {3, std::string("\0Trip-Hop", 9), "Trip-Hop"},
        {3, std::string("\0(17)Rock", 9), "Rock"},
        {3, std::string("\0(200)", 6), "<absent>"},
        {3, std::string("\0Rock (live)", 12), "Rock (live)"},
        {4,
         std::string("\0"
                     "17",
                     3),
         "Rock"},
        {4,
         std::string("\0"
                     "147",
                     4),
         "Synthpop"},
        {3, "\x01" + utf16le(u"(17)", true), "Rock"},
    };
    for (const Case& c : cases) {
        // substr(1) drops the encoding byte from the failure message.
        EXPECT_EQ(fieldOf(c.version, "TCON", c.payload, &MediaInfo::genre), c.expected)
            << c.payload.substr(1);
    }
}

TEST(MpegAudio, Id3v24YearFromRecordingTime) {
    // Only the first four characters of the recording time become the year.
    EXPECT_EQ(fieldOf(4, "TDRC",
                      std::string("\0"
                                  "2004-05-06",
                                  11),
                      &MediaInfo::year),
              "2004");
    // TDRC comes first in the tag, yet TYER's value is the one kept.
    Parsed p = parse(id3Tag(4, {id3Frame(4, "TDRC",
                                         std::string("\0"
                                                     "2004",
                                                     5)),
                                id3Frame(4, "TYER",
                                         std::string("\0"
                                                     "1999",
                                                     5))}) +
                     mpegFrames(3));
    EXPECT_EQ(text(p.info.year), "1999");
}

TEST(MpegAudio, ExtendedHeaderAndOversizedFramesAreHandled) {
    // Version 3 extended header: size 6 (excluding itself), then frames.
    std::string ext = be32(6) + std::string(6, '\0');
    std::string frames = id3Frame(3, "TIT2", std::string("\0Ext", 4));
    std::string body = ext + frames;
    // Header flag 0x40 marks an extended header. The tag size is synchsafe and counts the extended
    // header plus the frames.
    std::string tag = "ID3\x03\x00\x40"s + synchsafe(uint32_t(body.size())) + body;
    Parsed p = parse(tag + mpegFrames(3));
    EXPECT_EQ(text(p.info.title), "Ext");

    // A frame claiming more than the tag holds ends the reading there.
    std::string bad = id3Frame(3, "TIT2", std::string("\0A", 2));
    // Bytes 4 to 7 of a version 3 frame header are its size, set far past the tag. The frame read
    // before it still counts.
    bad.replace(4, 4, be32(0x7FFFFFF0));
    Parsed q = parse(id3Tag(3, {id3Frame(3, "TPE1", std::string("\0B", 2)), bad}) + mpegFrames(3));
    EXPECT_EQ(text(q.info.artist), "B");
    EXPECT_EQ(text(q.info.title), "<absent>");
}

TEST(MpegAudio, FrameFormatFlagsAndUnsynchronisation) {
    // Byte 9 is the second flag byte of the 10-byte frame header. In 2.4, 0x01 is a data length
    // indicator, 0x02 unsynchronisation and 0x08 compression.
    auto flagged = [](int version, const char* id, uint8_t flags, const std::string& payload) {
        std::string f = id3Frame(version, id, payload);
        f[9] = char(flags);
        return f;
    };
    // 2.4: a data length indicator in front of the text; a compressed frame
    // is passed over.
    Parsed p = parse(id3Tag(4, {flagged(4, "TIT2", 0x01, be32(6) + "\x03title"s),
                                flagged(4, "TPE1", 0x08, be32(20) + "\x78\x9c"s)}) +
                     mpegFrames(3));
    EXPECT_EQ(text(p.info.title), "title");
    EXPECT_EQ(text(p.info.artist), "<absent>");
    // 2.3 with the whole tag unsynchronised: FF 00 is read as FF.
    Parsed q = parse(id3Tag(3, {id3Frame(3, "TIT2", "\0\xFF\x00y"s)}, 0, 0x80) + mpegFrames(3));
    // The lone FF is Latin-1 ÿ, hence C3 BF.
    EXPECT_EQ(text(q.info.title), "\xC3\xBFy");
    // 2.4 frame-level unsynchronisation.
    Parsed r = parse(id3Tag(4, {flagged(4, "TALB", 0x02, "\0\xFF\x00z"s)}) + mpegFrames(3));
    EXPECT_EQ(text(r.info.album), "\xC3\xBFz");
}

TEST(MpegAudio, TagLargerThanTheScanWindowIsReadFromTheFile) {
    // The 300000-byte picture frame pushes the title frame beyond the first bytes scanned. The
    // title is still found.
    std::string picture = id3Frame(3, "APIC", std::string(300000, 'p'));
    std::string tag = id3Tag(3, {picture, id3Frame(3, "TIT2", std::string("\0Late", 5))}, 100);
    Parsed p = parse(tag + mpegFrames(3));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "Late");
    // The bitrate shows that the frames after the large tag were located too.
    EXPECT_EQ(p.info.bitrate, 128u);
}

TEST(MpegAudio, TagSizeBeyondTheFileDoesNotReadOutOfBounds) {
    // The synchsafe size 7F7F7F7F claims far more than the file holds. The title inside the bytes
    // present is still read, but with no frames the file is not MPEG audio.
    std::string tag = "ID3\x03\x00\x00\x7F\x7F\x7F\x7F"s + id3Frame(3, "TIT2", "\0T"s);
    Parsed p = parse(tag);
    EXPECT_EQ(p.code, kParseNotThisFormat);
    EXPECT_EQ(text(p.info.title), "T");
}

TEST(Id3, GenreListHasItsTrailingBlankAndBounds) {
    // Valid indexes run from 0 to 147. Entry 141 keeps its trailing space, and anything outside
    // the range gives nullptr.
    EXPECT_STREQ(id3GenreName(0), "Blues");
    EXPECT_STREQ(id3GenreName(141), "Christian Rock ");
    EXPECT_STREQ(id3GenreName(147), "Synthpop");
    EXPECT_EQ(id3GenreName(148), nullptr);
    EXPECT_EQ(id3GenreName(-1), nullptr);
}

}  // namespace
}  // namespace velloran::media
