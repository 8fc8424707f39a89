// JPEG frame headers and the EXIF block; TIFF IFDs and their value types.
#include "media/image/tiff_build.h"
#include "media/image/jpeg.h"
#include "media/image/tiff.h"
#include "media/image/tiff_entry.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace velloran::media {
namespace {

using namespace fixture;

// Each case runs one byte string through ParseJpeg. Code 0 means a frame header was read, -1 means
// the bytes are not taken as a JPEG this parser shows, and -2 means the file ended or a length ran
// past it. Depth is the component count times the sample precision: 3×8 gives 24, 4×8 gives 32,
// and one 12-bit component gives 12.
TEST(Jpeg, FrameHeadersGiveSizeAndDepthOrAreRefused) {
    struct Case {
        const char* name;
        std::string file;
        int code;
        uint32_t width, height;
        int32_t depth;
    };
    // Quantisation (0xDB) and Huffman (0xC4) table segments sit ahead of the frame, so the walk
    // has to step over whole segments before it meets the frame marker.
    const std::string tables = jpegSegment(0xDB, zeros(65)) + jpegSegment(0xC4, zeros(30));
    // In the scan-limit case, two 60000-byte 0xFE segments push the frame about 120000 bytes in,
    // past where the walk stops, so it ends as -1. In the segment case, the length 0xFFF0 asks for
    // far more than the 20 bytes that follow, which gives -2.
    const Case cases[] = {
        {"baseline", jpeg({tables, jpegFrame(0xC0, 640, 480, 3)}), 0, 640, 480, 24},
        {"progressive cmyk", jpeg({jpegFrame(0xC2, 100, 50, 4)}), 0, 100, 50, 32},
        {"grey 12-bit", jpeg({jpegFrame(0xC0, 8, 8, 1, 12)}), 0, 8, 8, 12},
        {"fill bytes and junk before the frame", "\xFF\xD8junk\xFF\xFF" + jpegFrame(0xC0, 3, 2, 3),
         0, 3, 2, 24},
        // Lossless and other frame kinds are not shown: "not this format"
        // rather than a read error once the walk runs out of file.
        {"lossless SOF3", jpeg({tables, jpegFrame(0xC3, 640, 480, 3)}), -1, 0, 0, 0},
        {"arithmetic SOF9", jpeg({jpegFrame(0xC9, 640, 480, 3)}), -1, 0, 0, 0},
        {"frame beyond the scan limit",
         jpeg({jpegSegment(0xFE, zeros(60000)), jpegSegment(0xFE, zeros(60000)),
               jpegFrame(0xC0, 640, 480, 3)}),
         -1, 0, 0, 0},
        {"no start of image", "\x00\xD8" + jpegFrame(0xC0, 640, 480, 3), -1, 0, 0, 0},
        {"too short to tell", "\xFF\xD8\xFF\xC0", -2, 0, 0, 0},
        {"segment longer than the file", "\xFF\xD8\xFF\xE0\xFF\xF0" + zeros(20), -2, 0, 0, 0},
        {"no frame before the end", jpeg({tables}), -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(ParseJpeg, c.file);
        EXPECT_EQ(p.code, c.code);
        // Every case, whether refused or not, must leave the read position at 0, where the parse
        // began.
        EXPECT_EQ(p.position, 0u);
        // Failed cases check only the code and the position; the record's fields are not compared
        // for them.
        if (c.code != 0) continue;
        EXPECT_EQ(p.info.width, c.width);
        EXPECT_EQ(p.info.height, c.height);
        EXPECT_EQ(p.info.depth, c.depth);
        EXPECT_EQ(p.info.formatName, "JPEG");
        EXPECT_EQ(p.info.containerId, 1);
        EXPECT_EQ(p.info.formatCode, 1049u);
        EXPECT_EQ(p.info.signatureFound, 'Y');
    }
}

// Both byte orders are built from the same fields. The rationals work out as 1/160 for exposure,
// 71/10 = 7.1 for the f-number, a signed -7/2 = -3.5 for shutter speed, 5/1 for aperture, 135/1
// for focal length and 3/2 = 1.5 for zoom.
TEST(Jpeg, ExifBlockFillsThePhotoRecord) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        const std::string tiff = tiffBlock(be, {asciiField(271, "Canon"), asciiField(272, "K2")},
                                           {rationalField(be, 0x829A, 1, 160),
                                            rationalField(be, 0x829D, 71, 10),
                                            shortField(be, 0x8827, 400),
                                            {0x9000, 7, 4, "0220"},
                                            asciiField(0x9003, "2008:05:30 15:56:01"),
                                            rationalField(be, 0x9201, uint32_t(-7), 2, 10),
                                            rationalField(be, 0x9202, 5, 1),
                                            shortField(be, 0x9209, 0x19),
                                            rationalField(be, 0x920A, 135, 1),
                                            rationalField(be, 0xA404, 3, 2)});
        Parsed p(ParseJpeg, jpeg({exifSegment(tiff), jpegFrame(0xC0, 100, 68, 3)}));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.formatName, "JPEG");
        EXPECT_EQ(p.text("MAKE"), "Canon");
        EXPECT_EQ(p.text("MODEL"), "K2");  // short text stands inline in the entry
        EXPECT_EQ(p.text("DATETIME"), "2008:05:30 15:56:01");
        EXPECT_EQ(p.text("EXIFVERSION"), "0220");
        // The flash entry 0x19 has bit 0 set and reads as 89; the next test's 0x10 has bit 0 clear
        // and reads as 78.
        EXPECT_EQ(p.number("FLASH"), 89);
        EXPECT_EQ(p.number("ISO"), 400);
        EXPECT_DOUBLE_EQ(p.number("EXPOSURETIME"), 1.0 / 160);
        EXPECT_DOUBLE_EQ(p.number("FNUMBER"), 7.1);
        EXPECT_DOUBLE_EQ(p.number("SHUTTERSPEED"), -3.5);
        EXPECT_DOUBLE_EQ(p.number("APERTURE"), 5);
        EXPECT_DOUBLE_EQ(p.number("FOCALLENGTH"), 135);
        EXPECT_DOUBLE_EQ(p.number("ZOOM"), 1.5);
    }
}

// Text that is not valid UTF-8 is read byte by byte as Latin-1, so 0xE9 becomes C3 A9, 0xFF
// becomes C3 BF, 0xFE becomes C3 BE, and the date's 0x80 becomes C2 80. Text that is already valid
// UTF-8 is copied unchanged.
TEST(Jpeg, ExifTextIsAlwaysValidUtf8AndFlashBitZeroDecides) {
    const std::string tiff = tiffBlock(
        false, {asciiField(271, "Caf\xE9 \xFF\xFE"), asciiField(272, "\xC3\xA9t\xC3\xA9")},
        {asciiField(0x9003, "2001:01:01 00:00:0\x80"), shortField(false, 0x9209, 0x10)});
    Parsed p(ParseJpeg, jpeg({exifSegment(tiff), jpegFrame(0xC0, 1, 1, 1)}));
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.text("MAKE"), "Caf\xC3\xA9 \xC3\xBF\xC3\xBE");  // Latin-1 read into UTF-8
    EXPECT_EQ(p.text("MODEL"), "\xC3\xA9t\xC3\xA9");            // valid UTF-8 kept
    EXPECT_EQ(p.text("DATETIME"), "2001:01:01 00:00:0\xC2\x80");
    EXPECT_EQ(p.number("FLASH"), 78);  // 0x10: flash did not fire
}

// With exactly kJpegMaxExifBlocks blocks, the final "Last" block is still read and overwrites the
// make. With one block more, it lies beyond the cap, so the make stays "First".
TEST(Jpeg, RepeatedExifBlocksAreReadUpToTheCap) {
    for (int blocks : {kJpegMaxExifBlocks, kJpegMaxExifBlocks + 1}) {
        std::vector<std::string> segments;
        for (int n = 1; n < blocks; ++n)
            segments.push_back(exifSegment(tiffBlock(false, {asciiField(271, "First")})));
        segments.push_back(exifSegment(tiffBlock(false, {asciiField(271, "Last")})));
        segments.push_back(jpegFrame(0xC0, 1, 1, 3));
        Parsed p(ParseJpeg, jpeg(segments));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.text("MAKE"), blocks > kJpegMaxExifBlocks ? "First" : "Last");
    }
}

// Bits-per-sample (tag 258) values are added up whether they sit inline in the entry or at an
// offset, here 8+8+8 = 24. With no such tag, the depth is 1.
TEST(Tiff, SampleSizesAreSummedWhereverTheyLie) {
    const std::string bits8x3 = le16(8) + le16(8) + le16(8);
    struct Case {
        const char* name;
        std::string file;
        int32_t depth;
    };
    const Case cases[] = {
        {"in the IFD block", tiffBlock(false, {{258, 3, 3, bits8x3}}), 24},
        {"past the IFD block", tiffBlock(false, {{258, 3, 3, bits8x3}}, {}, 5000), 24},
        {"one inline value", tiffBlock(false, {shortField(false, 258, 16)}), 16},
        {"two inline values", tiffBlock(false, {{258, 3, 2, le16(8) + le16(8)}}), 16},
        {"float samples", tiffBlock(false, {{258, 3, 3, le16(32) + le16(32) + le16(32)}}), 96},
        {"none", tiffBlock(false, {shortField(false, 256, 1)}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(ParseTiff, c.file);
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.depth, c.depth);
        EXPECT_EQ(p.info.formatName, "TIFF");
        EXPECT_EQ(p.info.containerId, 6);
        EXPECT_EQ(p.info.formatCode, 1048u);
    }
    // Values past the end of the file: the Part's -2 as the depth.
    std::string cut = tiffBlock(false, {{258, 3, 3, bits8x3}}, {}, 5000);
    // Removing the last six bytes takes away exactly the three two-byte values that the entry
    // points at.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Parsed(ParseTiff, cut).info.depth, -2);

    // A count far beyond any picture: only the first values are read.
    std::string ones;
    // Three thousand values of 1 would sum to 3000, but only tiff::kMaxSummedValues of them are
    // added, so the depth equals that cap.
    for (int n = 0; n < 3000; ++n) ones += le16(1);
    EXPECT_EQ(Parsed(ParseTiff, tiffBlock(false, {{258, 3, 3000, ones}})).info.depth,
              int32_t(tiff::kMaxSummedValues));
}

// Width arrives as a SHORT (type 3) and height as a LONG (type 4). Since 70000 does not fit in 16
// bits, only the LONG path can give it.
TEST(Tiff, SizeByEitherIntegerTypeInBothByteOrders) {
    for (bool be : {false, true}) {
        Parsed p(ParseTiff, tiffBlock(be, {shortField(be, 256, 1024),
                                           {257, 4, 1, u32(be, 70000)},
                                           asciiField(271, "NIKON CORPORATION")}));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.width, 1024u);
        EXPECT_EQ(p.info.height, 70000u);
        EXPECT_EQ(p.text("MAKE"), "NIKON CORPORATION");
    }
}

TEST(Tiff, MalformedHeadersAndIfds) {
    // An EXIF pointer back at the first IFD is read once: no loop.
    std::string self = "II*\0"s + le32(8) + le16(2) + le16(256) + le16(3) + le32(1) + le32(77) +
                       le16(0x8769) + le16(4) + le32(1) + le32(8) + zeros(4);
    // The IFD at offset 8 holds two entries, width 77 and a 0x8769 pointer whose value 8 names
    // that same IFD, followed by a zero next-IFD offset.
    Parsed p(ParseTiff, self);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.info.width, 77u);

    // An entry count far beyond the block: only the entries in it are read.
    std::string many =
        "II*\0"s + le32(8) + le16(0xFFFF) + le16(257) + le16(3) + le32(1) + le32(5) + zeros(30);
    // The count claims 0xFFFF entries, but only one 12-byte entry and 30 zero bytes follow; the
    // height of 5 from that entry still comes through.
    Parsed m(ParseTiff, many);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.info.height, 5u);

    // An unknown byte-order mark "XX" is refused as not this format.
    EXPECT_EQ(Parsed(ParseTiff, "XX*\0"s + le32(8) + zeros(20)).code, -1);
    // BigTIFF: the signature is found, the classic layout does not apply.
    Parsed big(ParseTiff, "II+\0"s + le16(8) + le16(0) + le32(16) + le32(0) + zeros(40));
    // A recognised signature with an unsupported layout returns 1, not -1, and still sets
    // signatureFound.
    EXPECT_EQ(big.code, 1);
    EXPECT_EQ(big.info.signatureFound, 'Y');
    // A first-IFD offset far past the 28-byte file, and a header cut to six bytes, both end as -2.
    EXPECT_EQ(Parsed(ParseTiff, "II*\0"s + le32(0x7FFFFFF0) + zeros(20)).code, -2);
    EXPECT_EQ(Parsed(ParseTiff, "II*\0"s + le16(8)).code, -2);
}

}  // namespace
}  // namespace velloran::media
