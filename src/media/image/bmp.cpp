/*
 * Reads 30 bytes at `start` and, after the "BM" signature, takes width, height and bit depth from
 * the DIB header that follows the 14-byte file header. It uses 16-bit fields when the header size
 * is the 12 of the OS/2 core header and 32-bit fields otherwise. signatureFound becomes 'Y' once
 * "BM" matches.
 */
#include "media/image/bmp.h"

#include <cstdlib>

namespace velloran::media {

namespace {
constexpr size_t kHeaderRead = 30;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit width and height
}  // namespace

namespace {

int parseBmp(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    // At a positive start, an earlier signatureFound value is kept until "BM" is seen.
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kHeaderRead);
    // Fewer than 30 bytes is a read error or out of memory, not a wrong format, so a tiny file
    // never reaches the signature test.
    if (window.load(startPos, kHeaderRead) < kHeaderRead)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    ByteReader h = window.bytes();
    if (!h.matches(0, "BM")) return kParseNotThisFormat;
    info->signatureFound = 'Y';
    uint32_t dibSize = 0, width = 0, height = 0;
    uint16_t bitCount = 0;
    // Offsets count from the file start: the DIB header begins at 14, so its size sits there; the
    // 30 bytes loaded cover every read below.
    h.u32le(14, dibSize);
    if (dibSize == kCoreHeaderSize) {
        uint16_t w = 0, hgt = 0;
        h.u16le(18, w);
        h.u16le(20, hgt);
        h.u16le(24, bitCount);
        width = w;
        height = hgt;
    } else {
        h.u32le(18, width);
        h.u32le(22, height);
        h.u16le(28, bitCount);
        // A bitmap stored top-down gives its height as a negative number.
        int32_t signedHeight = int32_t(height);
        // Negating in unsigned arithmetic gives the magnitude: 0xFFFFFE20, which is -480, becomes
        // 480.
        if (signedHeight < 0) height = 0u - height;
    }
    info->width = width;
    info->height = height;
    info->depth = bitCount;
    setFormatName(info, "BMP");
    info->containerId = kContainerBmp;
    info->formatCode = kFormatBmp;
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseBmp(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseBmp(info, file, start); });
}

}  // namespace velloran::media
