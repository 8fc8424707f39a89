/*
 * Tests the Ogg Vorbis and ASF parsers on byte strings from the shared fixtures, through run,
 * which returns the code and the filled MediaInfo. The Ogg tests build identification and comment
 * pages, then audio pages sized so the file ends at a chosen total. They check stream fields,
 * tags, length from the last granule and comment packets spread over segments and pages, plus a
 * read cap. The ASF tests assemble header objects for file properties, streams, descriptions and
 * codec lists. They check the WMA, WMV and generic entry points, descriptor handling and counts
 * that overrun their objects.
 */
#include "media/audio/asf.h"
#include "media/audio/ogg.h"
#include "media/parsers.h"
#include "media/audio/parse_bytes.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

// An unset MediaText becomes "<absent>", so a missing field differs from an empty one.
std::string text(const MediaText& t) {
    return t ? *t : "<absent>";
}

// Pages 0 and 1 hold the identification and comment headers. Audio pages follow, and the last page
// ends exactly at totalSize with the given granule, which drives the length.
std::string oggFile(const std::vector<std::string>& comments, size_t totalSize,
                    uint64_t lastGranule) {
    std::string out = oggPage(0, 0, {vorbisId(2, 44100, 128000)});
    out += oggPage(0, 1, {vorbisComments("Xiph.Org libVorbis", comments)});
    // Audio pages up to the last one, whose end is the end of the file.
    uint32_t seq = 2;
    // 4043 is the size of one audio page: a 27-byte header, 16 lacing values (15 full segments
    // plus the 175-byte end) and 4000 data bytes. The 300 kept back leaves room for the last page.
    while (out.size() + 4043 + 300 < totalSize) {
        out += oggPage(1000 * seq, seq, {std::string(4000, 'a')});
        ++seq;
    }
    size_t room = totalSize - out.size();
    size_t data = 0;
    // Searches for the segment count whose header and lacing, plus the data, fill the room
    // exactly, with that data needing exactly that many lacing values. For example, room 1000 with
    // 4 segments gives 969 bytes, and 969 / 255 + 1 = 4, so the loop stops there.
    for (size_t segs = 1; segs < 255; ++segs) {
        data = room - 27 - segs;
        if (data / 255 + 1 == segs) break;
    }
    out += oggPage(lastGranule, seq, {std::string(data, 'z')});
    return out;
}

TEST(Ogg, StreamParametersCommentsAndLength) {
    // Tag keys match whatever their case, as "artist=" and "Genre=" show.
    std::string file = oggFile(
        {"TITLE=Song", "artist=Band", "ALBUM=Disc", "Genre=Jazz", "DATE=2001"}, 960000, 2646000);
    Parsed p = run(ParseOgg, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.formatName, "OGG");
    EXPECT_EQ(p.info.formatCode, kFormatOgg);
    EXPECT_EQ(p.info.containerId, kContainerOgg);
    EXPECT_EQ(p.info.audioCodecId, 17);
    EXPECT_EQ(p.info.channels, 2u);
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.bitsPerSample, 16u);
    EXPECT_EQ(text(p.info.title), "Song");
    EXPECT_EQ(text(p.info.artist), "Band");
    EXPECT_EQ(text(p.info.album), "Disc");
    EXPECT_EQ(text(p.info.genre), "Jazz");
    EXPECT_EQ(p.info.lengthSeconds, 60);  // 2646000 / 44100
    EXPECT_EQ(p.info.bitrate, 128u);      // 960000 * 8 / 60 / 1000
}

// A page holding `data` as its segments: whole 255-byte segments and, when
// `ends`, a last shorter one closing the packet. `continued` marks a page
// that goes on with the packet of the page before.
std::string rawPage(uint32_t sequence, bool continued, const std::string& data, bool ends) {
    // Only whole 255-byte segments are laced. When the page ends the packet, one more value of
    // data.size() % 255 closes it, and that value is 0 for an exact multiple.
    std::string lacing(data.size() / 255, char(255));
    if (ends) lacing += char(data.size() % 255);
    std::string h = "OggS";
    h += '\0';
    h += char(continued ? 1 : 0);
    // Granule 0, stream serial 1, the sequence number, then the checksum field left at zero.
    h += le64(0) + le32(1) + le32(sequence) + le32(0);
    h += char(lacing.size());
    return h + lacing + data;
}

TEST(Ogg, TheCommentHeaderIsReadAcrossSegmentsAndPages) {
    // Past the first 255 bytes of the packet, in the same page.
    std::string pad = "DESCRIPTION=" + std::string(250, 'd');
    Parsed p = run(ParseOgg, oggFile({"TITLE=Early", pad, "ARTIST=Late"}, 20000, 441000));
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "Early");
    EXPECT_EQ(text(p.info.artist), "Late");

    // A packet that goes on over three pages (a setup header follows it).
    std::string packet = vorbisComments(
        "vendor",
        {"TITLE=Song", "COMMENT=" + std::string(70000, 'c'), "ARTIST=UVERworld", "ALBUM=Timeless"});
    // Both cuts are multiples of 255, so the unfinished pages hold only whole segments.
    const size_t cut1 = 255 * 200, cut2 = cut1 + 255 * 60;
    std::string file = oggPage(0, 0, {vorbisId(2, 44100, 128000)}) +
                       rawPage(1, false, packet.substr(0, cut1), false) +
                       rawPage(2, true, packet.substr(cut1, cut2 - cut1), false) +
                       rawPage(3, true, packet.substr(cut2), true) +
                       oggPage(0, 4, {"\x05vorbis" + std::string(3000, 's')});
    p = run(ParseOgg, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "Song");
    EXPECT_EQ(text(p.info.artist), "UVERworld");
    EXPECT_EQ(text(p.info.album), "Timeless");

    // A page that does not say it continues the packet ends it.
    file = oggPage(0, 0, {vorbisId(2, 44100, 128000)}) +
           rawPage(1, false, packet.substr(0, cut1), false) +
           rawPage(2, false, packet.substr(cut1), true);
    p = run(ParseOgg, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "Song");
    EXPECT_EQ(text(p.info.artist), "<absent>");
}

TEST(Ogg, TheCommentHeaderIsReadUpToItsCap) {
    // Tags past the cap (behind a large picture) are not seen; the read
    // stops there however long the packet says it is.
    std::string packet = vorbisComments(
        "v", {"TITLE=Before", "METADATA_BLOCK_PICTURE=" + std::string(kOggMaxCommentBytes, 'p'),
              "ARTIST=After"});
    std::string file = oggPage(0, 0, {vorbisId(2, 44100, 128000)});
    uint32_t seq = 1;
    for (size_t at = 0; at < packet.size(); ++seq) {
        // Pages carry at most 255 * 255 bytes, and every page but the last is trimmed to whole
        // segments. The last page closes the packet only when its size is not a multiple of 255.
        size_t n = std::min<size_t>(255 * 255, packet.size() - at);
        bool last = at + n == packet.size();
        if (!last && n % 255 != 0) n -= n % 255;
        file += rawPage(seq, seq > 1, packet.substr(at, n), last && n % 255 != 0);
        at += n;
    }
    Parsed p = run(ParseOgg, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "Before");
    EXPECT_EQ(text(p.info.artist), "<absent>");
}

TEST(Ogg, SmallFilesGetNoLengthAndBrokenOnesAreUnusable) {
    // The 8000-byte file still produces no length, while the nominal rate from the identification
    // header is kept.
    Parsed small = run(ParseOgg, oggFile({"TITLE=x"}, 8000, 441000));
    ASSERT_EQ(small.code, kParseOk);
    EXPECT_EQ(small.info.lengthSeconds, 0);
    EXPECT_EQ(small.info.bitrate, 128u);  // the nominal rate stays

    std::string first = oggPage(0, 0, {vorbisId(2, 44100, 128000)});
    // A valid first page followed by junk counts as unusable. The fields from that page are kept.
    Parsed broken = run(ParseOgg, first + std::string(100, 'x'));
    EXPECT_EQ(broken.code, kParseUnusable);
    EXPECT_EQ(broken.info.sampleRate, 44100u);
    EXPECT_EQ(broken.info.signatureFound, 'Y');

    EXPECT_EQ(run(ParseOgg, std::string(100, 'x')).code, kParseNotThisFormat);
    // The capture pattern alone, with no page body, is a read error rather than a rejection.
    EXPECT_EQ(run(ParseOgg, "OggS").code, kParseReadError);
}

TEST(Ogg, CommentLengthsThatLieStayInsideThePacket) {
    // Vendor length 0 and two comments, the first claiming 0xFFFFFFF0 bytes. That length is cut
    // down to the 7 bytes that remain.
    std::string packet = "\x03vorbis"s + le32(0) + le32(2) + le32(0xFFFFFFF0) + "TITLE=x";
    std::string file = oggPage(0, 0, {vorbisId(2, 44100, 128000)}) + oggPage(0, 1, {packet});
    Parsed p = run(ParseOgg, file);
    EXPECT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.title), "x");  // what the packet holds, no more
}

std::string wma(const std::vector<std::string>& extra) {
    // Duration 600000000 in ASF's 100-nanosecond units is 60 s. The audio stream's 16000 bytes/s
    // gives 128 kbit/s, which is the value reported for audio-only files.
    std::vector<std::string> objects = {asfFileProperties(600000000, 2, 128000),
                                        asfAudioStream(0x161, 2, 44100, 16000, 16)};
    objects.insert(objects.end(), extra.begin(), extra.end());
    // 100 zero bytes after the header objects.
    return asfHeader(objects) + std::string(100, '\0');
}

TEST(Asf, AudioFileGivesStreamTagsAndLength) {
    std::string file = wma({
        asfContentDescription(u"T\u00eftle", u"Artist"),
        asfExtendedContent({
            asfExtendedDescriptor(u"WM/AlbumTitle", 0, utf16le(u"Album", false) + "\0\0"s),
            asfExtendedDescriptor(u"WM/Genre", 0, utf16le(u"Genre", false) + "\0\0"s),
            asfExtendedDescriptor(u"WM/Year", 0, utf16le(u"2004", false) + "\0\0"s),
            asfExtendedDescriptor(u"WM/TrackNumber", 3, le32(4)),
        }),
        asfCodecList({{2, u"Windows Media Audio 9"}}),
    });
    Parsed p = run(ParseWma, file);
    ASSERT_EQ(p.code, kParseOk);
    EXPECT_EQ(p.info.formatName, "WMA");
    EXPECT_EQ(p.info.formatCode, kFormatWma);
    EXPECT_EQ(p.info.containerId, kContainerAsf);
    EXPECT_EQ(p.info.signatureFound, 'Y');
    EXPECT_EQ(p.info.lengthSeconds, 60);
    EXPECT_EQ(p.info.bitrate, 128u);  // the audio stream's rate: 16000 bytes/s
    EXPECT_EQ(p.info.sampleRate, 44100u);
    EXPECT_EQ(p.info.channels, 2u);
    EXPECT_EQ(p.info.bitsPerSample, 16u);
    EXPECT_EQ(p.info.audioCodecId, 14);
    EXPECT_EQ(text(p.info.title), "T\xC3\xAFtle");
    EXPECT_EQ(text(p.info.artist), "Artist");
    EXPECT_EQ(text(p.info.album), "Album");
    EXPECT_EQ(text(p.info.genre), "Genre");
    EXPECT_EQ(text(p.info.year), "2004");
    EXPECT_EQ(text(p.info.audioCodec), "Windows Media Audio 9");
}

TEST(Asf, DurationRoundsToTheNearestSecondAndBroadcastHasNone) {
    struct Case {
        uint64_t duration;
        uint32_t flags;
        int seconds;
    } cases[] = {{600000000, 2, 60}, {595000000, 2, 60}, {594999999, 2, 59}, {600000000, 1, 0}};
    for (const Case& c : cases) {
        std::string file = asfHeader(
            {asfFileProperties(c.duration, c.flags, 0), asfAudioStream(0x160, 1, 8000, 1000, 8)});
        Parsed p = run(ParseAsf, file);
        ASSERT_EQ(p.code, kParseOk);
        EXPECT_EQ(p.info.lengthSeconds, c.seconds) << c.duration;
        EXPECT_EQ(p.info.audioCodecId, 1);
    }
}

// The WMA entry rejects a file with a video stream. The WMV entry takes its bitrate from the file
// properties, 500000 bit/s as 500.
TEST(Asf, VideoMakesItWmvAndFailsTheWmaEntry) {
    std::string file =
        asfHeader({asfFileProperties(600000000, 2, 500000), asfVideoStream(640, 480, "WMV3"),
                   asfAudioStream(0x161, 2, 44100, 16000, 16)});
    Parsed wma = run(ParseWma, file);
    EXPECT_EQ(wma.code, kParseNotThisFormat);
    Parsed wmv = run(ParseWmv, file);
    ASSERT_EQ(wmv.code, kParseOk);
    EXPECT_EQ(wmv.info.formatName, "WMV");
    EXPECT_EQ(wmv.info.formatCode, kFormatWmv);
    EXPECT_EQ(wmv.info.width, 640u);
    EXPECT_EQ(wmv.info.height, 480u);
    EXPECT_EQ(wmv.info.videoCodecId, 15);
    EXPECT_EQ(wmv.info.bitrate, 500u);  // the file's maximum rate: there is video
}

TEST(Asf, DescriptorsByName) {
    MediaInfo info;
    InitMediaInfo(&info);
    std::string value = utf16le(u"Rock", false);
    // A return of 0 covers both a descriptor applied and one skipped by type; type 2 is a bool and
    // is not applied. The Napster header returns 1 and prints a line.
    EXPECT_EQ(ApplyAsfDescriptor(&info, "WM/Genre", value, 0), 0);
    EXPECT_EQ(text(info.genre), "Rock");
    EXPECT_EQ(ApplyAsfDescriptor(&info, "WM/AlbumTitle", value, 2), 0);  // a bool: ignored
    EXPECT_EQ(text(info.album), "<absent>");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ApplyAsfDescriptor(&info, "WM/NapsterHeader", value, 1), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "is napster\n");

    // Names are compared by their first 16 characters.
    std::string file = wma({asfExtendedContent(
        {asfExtendedDescriptor(u"WM/GenreWithALongTail", 0, utf16le(u"X", false))})});
    Parsed p = run(ParseWma, file);
    EXPECT_EQ(text(p.info.genre), "<absent>");
}

TEST(Asf, MalformedHeadersFailCleanly) {
    // The first 16 bytes are not the ASF header GUID.
    std::string notAsf = std::string(16, 'x') + le64(30) + std::string(100, '\0');
    EXPECT_EQ(run(ParseAsf, notAsf).code, kParseNotThisFormat);
    EXPECT_EQ(run(ParseAsf, "").code, kParseNotThisFormat);

    std::string huge = asfHeader({asfFileProperties(1, 0, 0)});
    // Offset 46 is the size field of the first object, after the 30-byte header object. A size of
    // 2^32 makes the file unusable.
    huge.replace(30 + 16, 8, le64(0x100000000ull));
    EXPECT_EQ(run(ParseAsf, huge).code, kParseUnusable);

    // Counts that promise more than the object holds.
    std::string codecs = asfCodecList({{2, u"Codec"}});
    // The codec count sits at offset 40, after a 24-byte object header and a 16-byte reserved
    // GUID. The single codec entry is still read despite the inflated count.
    codecs.replace(40, 4, le32(0x7FFFFFFF));
    std::string ext = asfExtendedContent({asfExtendedDescriptor(u"WM/Genre", 0, "x")});
    // The descriptor count directly follows the 24-byte object header.
    ext.replace(24, 2, le16(0xFFFF));
    Parsed p = run(ParseWma, wma({codecs, ext}));
    EXPECT_EQ(p.code, kParseOk);
    EXPECT_EQ(text(p.info.audioCodec), "Codec");

    // A header promising more objects than the file holds.
    std::string shortFile = asfHeader({asfFileProperties(1, 0, 0)});
    // Offset 24 holds the header's object count. Promising 5 objects when only one is present
    // gives a read error.
    shortFile.replace(24, 4, le32(5));
    EXPECT_EQ(run(ParseAsf, shortFile).code, kParseReadError);
}

}  // namespace
}  // namespace velloran::media
