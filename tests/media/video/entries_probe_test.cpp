// The video and image extraction entries and the probe over the picture and
// video parsers.
#include "media/extract.h"
#include "media/parsers.h"
#include "media/image/tiff_build.h"
#include "media/video/avi_build.h"
#include "media/video/mov_build.h"
#include "media/video/mpeg_build.h"

#include <gtest/gtest.h>

namespace velloran::media {
namespace {

using namespace fixture;

TEST(VideoEntry, ParserResultsBecomeTheSection) {
    Folder folder;
    // ExtractVideoInfo is given the path and the extension; the cases below use upper-case and
    // lower-case extensions alike.
    MediaFileInfo m;

    // AVI: always the codec message, with the values.
    std::string avi = fixture::avi(
        avih(720, 576) + aviList("strl", videoHeader("divx", 1, 25, 250) + videoFormat("DX50")));
    avi.resize(1000000, '\0');  // 10 s: 1,000,000 / (10 x 125) = 800 kbit/s
    ExtractVideoInfo(&m, folder.write("a.avi", avi), ".AVI");
    // ok stays 1 for an AVI even though the message says the codec is not supported.
    EXPECT_EQ(m.video.ok, 1);
    EXPECT_EQ(m.video.getMessage(), "Can not support divx-DX50 video codec AVI file");
    EXPECT_EQ(m.video.getResolution(), "720*576");
    EXPECT_EQ(m.video.getBitrate(), 800);
    // 250 frames at 25 per second give the 10 s, shown as hours, minutes and seconds.
    EXPECT_EQ(m.video.getDuration(), "00:00:10");
    // The title is the file name, not a value from inside the file.
    EXPECT_EQ(m.video.getTitle(), "a.avi");

    // QuickTime: a codec other than mp4v is reported, its values still shown.
    MediaFileInfo q;
    // q and r differ only in the codec name, which alone turns ok to 0 and sets the message.
    ExtractVideoInfo(&q, folder.write("b.mov", kFtyp + movie(600, 54000, "avc1")), ".mov");
    EXPECT_EQ(q.video.ok, 0);
    EXPECT_EQ(q.video.getMessage(), "Can not support avc1 video codec mov file");
    EXPECT_EQ(q.video.getResolution(), "640*480");
    MediaFileInfo r;
    ExtractVideoInfo(&r, folder.write("c.mp4", kFtyp + movie(600, 54000, "mp4v")), ".mp4");
    EXPECT_EQ(r.video.ok, 1);
    // "<N/A>" is the message when there is nothing to report.
    EXPECT_EQ(r.video.getMessage(), "<N/A>");

    // MPEG: the length of the time codes when larger than size / bit rate.
    MediaFileInfo g;
    const std::string mpeg = packHeader() +
                             pes(0xE0, sequenceHeader(352, 240, 1, 4, 2875) + gop(0, 0, 0, 0)) +
                             zeros(1000000) + packHeader() + pes(0xE0, gop(0, 1, 40, 0));
    // The two group headers, a megabyte apart, carry the time codes; the expected 00:01:40 comes
    // from them.
    ExtractVideoInfo(&g, folder.write("d.mpg", mpeg), ".mpg");
    EXPECT_EQ(g.video.ok, 1);
    EXPECT_EQ(g.video.getResolution(), "352*240");
    EXPECT_EQ(g.video.getDuration(), "00:01:40");

    MediaFileInfo bad;
    ExtractVideoInfo(&bad, folder.write("e.rm", "not a real media file"), ".rm");
    EXPECT_EQ(bad.video.ok, 0);
    EXPECT_EQ(bad.video.getMessage(), "Is not a rm file");
    // A file the parser rejects still shows a resolution of 720*480 in its section.
    EXPECT_EQ(bad.video.getResolution(), "720*480");
}

TEST(ImageEntry, ParserResultsBecomeTheSection) {
    Folder folder;
    // Tag 271 is the EXIF Make and 0x9003 the original date and time, which the section reports.
    const std::string exif =
        tiffBlock(false, {asciiField(271, "Canon")}, {asciiField(0x9003, "2008:05:30 15:56:01")});
    MediaFileInfo m;
    ExtractImageInfo(
        &m, folder.write("p.jpg", jpeg({exifSegment(exif), jpegFrame(0xC0, 640, 480, 3)})), ".JPG");
    EXPECT_EQ(m.image.ok, 1u);
    EXPECT_EQ(m.image.getResolution(), "640*480");
    // Three components in the frame header give a depth of 24.
    EXPECT_EQ(m.image.getDepth(), 24u);
    EXPECT_EQ(m.image.getDateTime(), "2008:05:30 15:56:01");

    MediaFileInfo t;
    // A TIFF whose only field is tag 256, the image width, still counts as read.
    ExtractImageInfo(&t, folder.write("q.tif", tiffBlock(false, {shortField(false, 256, 9)})),
                     ".tif");
    EXPECT_EQ(t.image.ok, 1u);
    EXPECT_EQ(t.image.width, 9u);

    MediaFileInfo f;
    ExtractImageInfo(&f, folder.write("r.jp2", "not a picture"), ".jp2");
    EXPECT_EQ(f.image.ok, 0u);
    EXPECT_EQ(f.image.getMessage(), "Is not a jp2 file");
    // A failed picture leaves the date as "<NULL>".
    EXPECT_EQ(f.image.getDateTime(), "<NULL>");
}

TEST(Probe, PicturesAndVideosByContent) {
    using namespace std::string_literals;
    // The PNG signature and a 1x1 IHDR with bit depth 8 and colour type 2, followed by four zero
    // bytes.
    const std::string png = "\x89PNG\r\n\x1A\n"s + be32(13) + "IHDR" + be32(1) + be32(1) +
                            bytes({8, 2, 0, 0, 0}) + zeros(4);
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        const char* parser;
    };
    // The named parser must claim each case; the 300,000-byte run of text must be claimed by none
    // and give -1.
    const Case cases[] = {
        {"png", png, 0, "ParsePng"},
        {"gif", "GIF89a"s + zeros(20), 0, "ParseGif"},
        {"tiff", tiffBlock(true, {shortField(true, 256, 4)}), 0, "ParseTiff"},
        {"jpeg (stage 2)", jpeg({jpegFrame(0xC0, 8, 8, 3)}), 0, "ParseJpeg"},
        {"avi", avi(avih(320, 240)), 0, "ParseAvi"},
        {"mp4", kFtyp + movie(600, 6000), 0, "ParseMov"},
        {"mpeg program stream (stage 2)",
         packHeader() + pes(0xE0, sequenceHeader(720, 576, 2, 3, 100) + sequenceExtension()), 0,
         "ParseMpegVideo"},
        {"text", std::string(300000, 'm'), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaInfo info;
        InitMediaInfo(&info);
        MediaFile file(c.bytes);
        const char* parser = nullptr;
        // ProbeMediaFile reports, through its third argument, the name of the parser that took the
        // file.
        EXPECT_EQ(ProbeMediaFile(&info, &file, &parser), c.code);
        if (c.parser) {
            EXPECT_STREQ(parser, c.parser);
        } else {
            EXPECT_EQ(parser, nullptr) << parser;
        }
        FreeMediaInfo(&info);
    }
}

// Random bytes carry sync words that the loosely-signed audio parsers take;
// no picture or video parser claims them.
TEST(Probe, RandomBytesAreNoPictureOrVideo) {
    for (uint32_t seed : {3u, 7u, 11u}) {
        const std::string noise = randomBytes(200000, seed);
        // Audio parsers, entries with no parse function and ParseWmv are left out; every other
        // parser must reject each noise buffer with a negative code.
        for (const ParserEntry& p : allParsers()) {
            if (p.kind == MediaKind::Audio || !p.parse || std::string_view(p.name) == "ParseWmv")
                continue;
            MediaInfo info;
            InitMediaInfo(&info);
            MediaFile file(noise);
            EXPECT_LT(p.parse(&info, &file, 0), 0) << p.name << " seed " << seed;
            FreeMediaInfo(&info);
        }
    }
}

}  // namespace
}  // namespace velloran::media
