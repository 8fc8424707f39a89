// PNG, GIF, BMP and JPEG 2000 headers.
#include "media/image/bytes.h"
#include "media/image/bmp.h"
#include "media/image/gif.h"
#include "media/image/jp2.h"
#include "media/image/png.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace velloran::media {
namespace {

using namespace fixture;
using namespace std::string_literals;

const std::string kPngSignature = "\x89PNG\r\n\x1A\n";

// The chunk length counts only the body. The four-byte type follows the length, and four zero
// bytes fill the CRC position after the body.
std::string pngChunk(std::string_view type, std::string_view body) {
    return be32(uint32_t(body.size())) + std::string(type) + std::string(body) + zeros(4);
}
// The IHDR body holds width, height, bit depth and colour type, then three zero bytes for
// compression, filter and interlace.
std::string ihdr(uint32_t w, uint32_t h, uint8_t bitDepth, uint8_t colourType) {
    return pngChunk("IHDR", be32(w) + be32(h) + char(bitDepth) + char(colourType) + zeros(3));
}

// Depth is bit depth times samples per pixel. Palette (3) counts as three 8-bit samples, giving
// 24; RGBA (6) gives 8×4 = 32; grey (0) gives 16×1; RGB (2) gives 8×3; grey with alpha (4) gives
// 16×2 = 32. Colour types 1 and 7 are undefined, so the depth stays 0 while the parse still
// returns 0.
TEST(Png, DepthIsBitDepthTimesSamples) {
    struct Case {
        uint8_t bitDepth, colourType;
        int32_t depth;
    };
    const Case cases[] = {{8, 3, 24},  {8, 6, 32}, {16, 0, 16}, {8, 2, 24},
                          {16, 4, 32}, {8, 1, 0},  {8, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.colourType));
        Parsed p(ParsePng, kPngSignature + ihdr(331, 90, c.bitDepth, c.colourType));
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.width, 331u);
        EXPECT_EQ(p.info.height, 90u);
        EXPECT_EQ(p.info.depth, c.depth);
        EXPECT_EQ(p.info.formatName, "PNG");
        EXPECT_EQ(p.info.formatCode, 1050u);
    }
}

TEST(Png, ChunkWalkAcrossWindowsAndItsEnds) {
    // IHDR after a chunk larger than the first window.
    Parsed late(ParsePng, kPngSignature + pngChunk("tEXt", zeros(5000)) + ihdr(2, 3, 8, 0));
    EXPECT_EQ(late.code, 0);
    EXPECT_EQ(late.info.height, 3u);

    // A chunk list that never reaches IHDR: the cap ends it as a truncated file.
    std::string endless = kPngSignature;
    // The condition n <= kPngMaxChunks makes kPngMaxChunks + 1 empty chunks, one more than the
    // cap, so the IHDR after them is never reached.
    for (int n = 0; n <= kPngMaxChunks; ++n) endless += pngChunk("zzZz", "");
    endless += ihdr(1, 1, 8, 0);
    EXPECT_EQ(Parsed(ParsePng, endless).code, -2);

    // A chunk length near 4 GiB runs past the end of the file, which gives -2.
    EXPECT_EQ(Parsed(ParsePng, kPngSignature + be32(0xFFFFFFF0) + "IDAT").code, -2);
    // A last signature byte of 0x0B instead of 0x0A means not PNG, so -1, whereas the four-byte
    // prefix below is too short to decide and gives -2.
    EXPECT_EQ(Parsed(ParsePng, "\x89PNG\r\n\x1A\x0B" + ihdr(1, 1, 8, 0)).code, -1);
    EXPECT_EQ(Parsed(ParsePng, "\x89PNG").code, -2);
}

TEST(Gif, LogicalScreen) {
    // The packed byte's low three bits give the depth minus one: 0xF7 carries 7, so the depth is
    // 8, and 0x80 carries 0, so the depth is 1.
    Parsed p(ParseGif, "GIF89a"s + le16(640) + le16(400) + "\xF7" + zeros(10));
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.info.width, 640u);
    EXPECT_EQ(p.info.height, 400u);
    EXPECT_EQ(p.info.depth, 8);
    EXPECT_EQ(p.info.formatName, "GIF");
    EXPECT_EQ(p.info.containerId, 3);
    EXPECT_EQ(Parsed(ParseGif, "GIF87a"s + le16(1) + le16(1) + "\x80" + zeros(10)).info.depth, 1);

    // "GIF" matches, so signatureFound is set, but version 90a is refused with -1. Ten bytes in
    // total is too short for the screen fields and gives -2.
    Parsed wrongVersion(ParseGif, "GIF90a"s + zeros(14));
    EXPECT_EQ(wrongVersion.code, -1);
    EXPECT_EQ(wrongVersion.info.signatureFound, 'Y');
    EXPECT_EQ(Parsed(ParseGif, "GIF89a"s + zeros(4)).code, -2);
}

TEST(Bmp, HeadersOfBothFamilies) {
    // A fourteen-byte file header (size 1000, pixel offset 54) is followed by the DIB header size,
    // which chooses the layout: 40 reads a 32-bit width and height, and 12 reads the OS/2 core
    // form with 16-bit ones.
    auto bmp = [](uint32_t dib, std::string fields) {
        return "BM"s + le32(1000) + zeros(4) + le32(54) + le32(dib) + fields + zeros(40);
    };
    struct Case {
        const char* name;
        std::string file;
        uint32_t width, height;
        int32_t depth;
    };
    // A negative height marks a top-down bitmap; its magnitude, 64, is the height reported.
    const Case cases[] = {
        {"bottom-up", bmp(40, le32(127) + le32(64) + le16(1) + le16(24)), 127, 64, 24},
        {"top-down", bmp(40, le32(127) + le32(uint32_t(-64)) + le16(1) + le16(32)), 127, 64, 32},
        {"OS/2 core header", bmp(12, le16(300) + le16(200) + le16(1) + le16(8)), 300, 200, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(ParseBmp, c.file);
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.info.width, c.width);
        EXPECT_EQ(p.info.height, c.height);
        EXPECT_EQ(p.info.depth, c.depth);
        EXPECT_EQ(p.info.formatCode, 1052u);
    }
    // Wrong magic gives -1, while "BM" with only 27 bytes after it ends before the fields and
    // gives -2.
    EXPECT_EQ(Parsed(ParseBmp, "BA"s + zeros(40)).code, -1);
    EXPECT_EQ(Parsed(ParseBmp, "BM"s + zeros(27)).code, -2);
}

std::string box(std::string_view type, std::string_view body) {
    // The box size counts its own eight header bytes, so a body of n bytes is written with size n
    // + 8.
    return be32(uint32_t(body.size() + 8)) + std::string(type) + std::string(body);
}
const std::string kJp2Signature = box("jP  ", "\r\n\x87\n");
const std::string kFtyp = box("ftyp", "jp2 "s + zeros(4) + "jp2 ");

std::string ihdrBox(uint32_t w, uint32_t h, uint16_t components, uint8_t bits) {
    // The ihdr box stores height before width and bits per component minus one, so 8 bits is
    // written as 7. Depth is then components × bits, here 3 × 8 = 24.
    return box("ihdr", be32(h) + be32(w) + be16(components) + char(bits - 1) + zeros(3));
}

// SOC, then SIZ with the given components (Ssiz, XRsiz, YRsiz).
std::string codestream(uint32_t w, uint32_t h, uint32_t xo, uint32_t yo,
                       const std::vector<std::array<uint8_t, 3>>& components) {
    // The SIZ fields come in this order: capabilities, image width and height, image offsets, tile
    // size, tile offsets and component count. Each component then adds its precision minus one and
    // its horizontal and vertical sub-sampling.
    std::string siz = be16(0) + be32(w) + be32(h) + be32(xo) + be32(yo) + be32(w) + be32(h) +
                      be32(0) + be32(0) + be16(uint16_t(components.size()));
    for (auto c : components) siz += bytes({c[0], c[1], c[2]});
    // The SIZ length counts its own two length bytes but not the marker before it.
    return "\xFF\x4F\xFF\x51"s + be16(uint16_t(siz.size() + 2)) + siz;
}

TEST(Jp2, BoxFileAndRawCodestream) {
    Parsed boxed(ParseJp2, kJp2Signature + kFtyp + box("jp2h", ihdrBox(640, 480, 3, 8)));
    ASSERT_EQ(boxed.code, 0);
    EXPECT_EQ(boxed.info.width, 640u);
    EXPECT_EQ(boxed.info.height, 480u);
    EXPECT_EQ(boxed.info.depth, 24);
    EXPECT_EQ(boxed.info.formatName, "JP2K");
    EXPECT_EQ(boxed.info.formatCode, 1051u);
    EXPECT_EQ(boxed.info.signatureFound, 'Y');

    // Ssiz 7 means 8-bit components, so three of them give a depth of 24.
    Parsed raw(ParseJp2, codestream(1024, 768, 0, 0, {{7, 1, 1}, {7, 1, 1}, {7, 1, 1}}));
    ASSERT_EQ(raw.code, 0);
    EXPECT_EQ(raw.info.width, 1024u);
    EXPECT_EQ(raw.info.height, 768u);
    EXPECT_EQ(raw.info.depth, 24);
    EXPECT_EQ(raw.info.formatName, "UNKNOWN");  // a bare codestream keeps no format name
    EXPECT_EQ(raw.info.signatureFound, 'Y');

    // Offsets are taken off; a horizontally sub-sampled component narrows it.
    Parsed off(ParseJp2, codestream(1100, 800, 76, 32, {{7, 1, 1}}));
    // Width is image width minus offset, divided by horizontal sub-sampling: (1100 − 76) / 1 =
    // 1024 and (800 − 32) / 1 = 768, while the sub-sampled case gives 64 / 2 = 32 wide.
    EXPECT_EQ(off.info.width, 1024u);
    EXPECT_EQ(off.info.height, 768u);
    Parsed sub(ParseJp2, codestream(64, 64, 0, 0, {{7, 2, 1}}));
    EXPECT_EQ(sub.info.width, 32u);
    EXPECT_EQ(sub.info.height, 64u);
    Parsed zero(ParseJp2, codestream(64, 64, 0, 0, {{7, 0, 1}}));
    EXPECT_EQ(zero.code, 0);  // a zero sub-sampling factor: no size, no division by zero
    EXPECT_EQ(zero.info.width, 0u);
}

TEST(Jp2, MalformedBoxes) {
    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // A box length of 1 means a 64-bit length follows the type. Here 24 spans the 8-byte header,
    // the 8-byte length and 8 zero bytes, so the jp2h box after it is found, while UINT64_MAX - 4
    // runs past the file. Lengths 0 and 5 fall below the 8-byte header and count as truncation.
    // The 120000-byte xml box puts jp2h past the scan limit, which gives -1 rather than -2.
    const Case cases[] = {
        {"box of size 0", kJp2Signature + be32(0) + "xml " + zeros(20), -2},
        {"box shorter than its header", kJp2Signature + be32(5) + "xml " + zeros(20), -2},
        {"box larger than the file", kJp2Signature + be32(0x7FFFFFFF) + "xml " + zeros(20), -2},
        {"64-bit box length past any file",
         kJp2Signature + be32(1) + "xml " + be64(UINT64_MAX - 4) + zeros(20), -2},
        {"64-bit box length",
         kJp2Signature + be32(1) + "xml " + be64(24) + zeros(8) + box("jp2h", ihdrBox(2, 2, 1, 8)),
         0},
        {"header past the scan limit",
         kJp2Signature + kFtyp + box("xml ", zeros(120000)) + box("jp2h", ihdrBox(2, 2, 1, 8)), -1},
        {"neither box nor codestream", "\0\0\0\x0Cxxxx"s + zeros(20), -1},
        {"too short", "\0\0\0\x0C"s + "jP ", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parsed(ParseJp2, c.file).code, c.code);
    }
}

}  // namespace
}  // namespace velloran::media
