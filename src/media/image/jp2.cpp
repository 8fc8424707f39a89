#include "media/image/jp2.h"

#include <algorithm>
#include <cstdint>

namespace velloran::media {

namespace {

enum class Mode { None, Box, Codestream };

constexpr size_t kMinRemaining = 8;
constexpr uint64_t kBoxHeader = 8;

int readFailure(const FileWindow& w) {
    return w.outOfMemory() ? kParseNoMemory : kParseReadError;
}

void setJp2(MediaInfo* info) {
    setFormatName(info, "JP2K");
    info->containerId = kContainerJp2;
    info->formatCode = kFormatJp2;
}

// The image and tile size segment (SIZ) at `i`.
void readSiz(MediaInfo* info, const ByteReader& b, size_t i) {
    uint32_t xsiz = 0, ysiz = 0, xosiz = 0, yosiz = 0;
    uint16_t components = 0;
    b.u32be(i + 6, xsiz);
    b.u32be(i + 10, ysiz);
    b.u32be(i + 14, xosiz);
    b.u32be(i + 18, yosiz);
    b.u16be(i + 38, components);
    uint32_t g = 1, h = 1;
    for (uint32_t c = 0; c < components; ++c) {
        uint8_t ssiz = 0, xrsiz = 0, yrsiz = 0;
        const size_t at = i + 40 + size_t(c) * 3;
        if (!b.u8(at, ssiz) || !b.u8(at + 1, xrsiz) || !b.u8(at + 2, yrsiz)) break;
        info->depth += (ssiz & 0x7F) + 1;
        g *= yrsiz;
        if (g == uint32_t(xrsiz) * h) {
            g = h = 1;
        } else {
            h *= xrsiz;
        }
    }
    // A sub-sampling factor of 0 is not a picture: no size rather than a
    // division by zero.
    info->width = h ? (xsiz - xosiz) / h : 0;
    info->height = g ? (ysiz - yosiz) / g : 0;
}

}  // namespace

namespace {

int parseJp2(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kJp2MaxRead);
    if (window.load(startPos, kJp2Read) <= 7) return readFailure(window);

    Mode mode = Mode::None;
    uint64_t pos = startPos;
    for (;;) {
        if (window.position() > kJp2ScanLimit) return kParseNotThisFormat;
        size_t i = size_t(pos - window.position());
        if (window.length() < i || window.length() - i < kMinRemaining) {
            if (window.load(pos, kJp2Read) < kMinRemaining) return readFailure(window);
            continue;  // the new window may start past the limit
        }
        ByteReader b = window.bytes();
        // The length of the current box (box mode) or marker segment.
        uint64_t size = 0;
        if (mode == Mode::Codestream) {
            uint16_t length = 0;
            b.u16be(i + 2, length);
            size = uint64_t(length) + 2;
        } else {
            uint32_t length = 0;
            b.u32be(i, length);
            size = length;
            if (length == 1) {  // a 64-bit length follows the box type
                uint64_t large = 0;
                if (!b.u64be(i + 8, large)) return kParseReadError;
                size = large;
            }
        }
        if (size > UINT64_MAX - pos) return kParseReadError;  // a length past any file
        if (size <= kJp2MaxRead && !b.has(i, size_t(size))) {
            if (window.load(pos, std::max<size_t>(kJp2Read, size_t(size))) < kMinRemaining)
                return readFailure(window);
            i = 0;
            b = window.bytes();
        }

        if (mode != Mode::Codestream && b.matches(i + 4, "jP  ")) {
            if (window.position() == 0) info->signatureFound = 'Y';
            mode = Mode::Box;
            if (size < kBoxHeader) return kParseReadError;
            pos += size;
        } else if (mode != Mode::Codestream &&
                   (b.matches(i + 4, "jp2h") || b.matches(i + 4, "jp2c"))) {
            pos += kBoxHeader;
        } else if (mode != Mode::Codestream && b.matches(i + 4, "ihdr")) {
            uint32_t height = 0, width = 0;
            uint16_t components = 0;
            uint8_t bits = 0;
            if (!b.u32be(i + 8, height) || !b.u32be(i + 12, width) ||
                !b.u16be(i + 16, components) || !b.u8(i + 18, bits))
                return kParseReadError;
            info->height = height;
            info->width = width;
            info->depth = int32_t(components) * ((bits & 0x7F) + 1);
            return kParseOk;
        } else if (mode != Mode::Codestream && b.matches(i + 4, "bpcc")) {
            info->depth = 0;
            return kParseOk;
        } else if (b.matches(i, "\xFF\x4F")) {  // start of codestream
            if (pos == 0) info->signatureFound = 'Y';
            mode = Mode::Codestream;
            pos += 2;
        } else if (b.matches(i, "\xFF\x51")) {
            if (!b.has(i, 42)) return kParseReadError;
            readSiz(info, b, i);
            return kParseOk;
        } else if (mode == Mode::None) {
            setFormatName(info, "UNKNOWN");
            return kParseNotThisFormat;
        } else {
            // A box shorter than its own header, or of length 0 ("to the end
            // of the file"), would not move the walk on.
            if (mode == Mode::Box && size < kBoxHeader) return kParseReadError;
            pos += size;
            setJp2(info);
        }
    }
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseJp2(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseJp2(info, file, start); });
}

}  // namespace velloran::media
