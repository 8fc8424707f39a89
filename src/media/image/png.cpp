/*
 * Recognises a PNG by its 8-byte signature and records the format before any chunk is read. It
 * then walks the chunk list from just after the signature, stepping by each chunk's length plus 12
 * bytes of length, type and CRC, until it meets IHDR. IHDR's width, height, bit depth and colour
 * type give the size and depth. The window is reloaded at a chunk whenever the chunk's first 18
 * bytes are not loaded, and the walk gives up after kPngMaxChunks chunks.
 */
#include "media/image/png.h"

namespace velloran::media {

namespace {

constexpr size_t kChunkHead = 18;  // length, type and the IHDR fields used
constexpr uint64_t kChunkOverhead = 12;

// Samples per pixel by colour type (1 and 5 are not defined).
int samplesPerPixel(uint8_t colourType) {
    // Indexed by colour type; types 1, 5 and above 6 give 0, and so a depth of 0. E.g. colour type
    // 6 at bit depth 8 gives 4 × 8 = 32.
    static const int kSamples[7] = {1, 0, 3, 3, 2, 0, 4};
    return colourType < 7 ? kSamples[colourType] : 0;
}

}  // namespace

namespace {

int parsePng(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kPngRead);
    if (window.load(startPos, kPngRead) <= 7)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    if (!window.bytes().matches(0, "\x89PNG\r\n\x1A\n")) return kParseNotThisFormat;
    info->signatureFound = 'Y';
    setFormatName(info, "PNG");
    info->containerId = kContainerPng;
    info->formatCode = kFormatPng;

    uint64_t pos = startPos + 8;
    for (int n = 0; n < kPngMaxChunks; ++n) {
        uint64_t i = pos - window.position();
        // When pos lies before the window start, i wraps to a huge value; both cases reload at pos
        // with i = 0.
        if (!window.bytes().has(size_t(i), kChunkHead) || pos < window.position()) {
            if (window.load(pos, kPngRead) < kChunkHead)
                return window.outOfMemory() ? kParseNoMemory : kParseReadError;
            i = 0;
        }
        ByteReader c = window.bytes();
        uint32_t length = 0;
        c.u32be(size_t(i), length);
        if (c.matches(size_t(i) + 4, "IHDR")) {
            uint32_t width = 0, height = 0;
            uint8_t bitDepth = 0, colourType = 0;
            c.u32be(size_t(i) + 8, width);
            c.u32be(size_t(i) + 12, height);
            c.u8(size_t(i) + 16, bitDepth);
            c.u8(size_t(i) + 17, colourType);
            info->width = width;
            info->height = height;
            info->depth = int32_t(bitDepth) * samplesPerPixel(colourType);
            return kParseOk;
        }
        pos += length + kChunkOverhead;
    }
    return kParseReadError;  // a chunk list without end counts as a truncated file
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParsePng(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parsePng(info, file, start); });
}

}  // namespace velloran::media
