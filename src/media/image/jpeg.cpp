#include "media/image/jpeg.h"

#include "media/image/tiff.h"

#include <algorithm>

namespace velloran::media {

namespace {

constexpr size_t kMinRemaining = 9;  // a marker, its length and a frame header's fields
constexpr size_t kMinRefill = 10;
constexpr size_t kExifTiffOffset = 10;  // FF E1, length, "Exif\0\0"

bool isBaselineOrProgressive(uint8_t marker) {
    return marker == 0xC0 || marker == 0xC2;
}

// The other frame types (extended, lossless, hierarchical, arithmetic): C1,
// C3, C5-C7, C9-CB, CD-CF. C4, C8 and CC are tables, not frames.
bool isOtherFrame(uint8_t marker) {
    return marker >= 0xC1 && marker <= 0xCF && !isBaselineOrProgressive(marker) && marker != 0xC4 &&
           marker != 0xC8 && marker != 0xCC;
}

int readFailure(const FileWindow& w) {
    return w.outOfMemory() ? kParseNoMemory : kParseReadError;
}

}  // namespace

namespace {

int parseJpeg(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kJpegMaxSegment);
    if (window.load(startPos, kJpegRead) <= 9) return readFailure(window);
    setFormatName(info, "UNKNOWN");
    if (!window.bytes().matches(0, "\xFF\xD8")) return kParseNotThisFormat;
    info->signatureFound = 'Y';

    uint64_t pos = startPos + 2;
    int exifBlocks = 0;
    for (;;) {
        if (window.position() >= kJpegScanLimit) return kParseNotThisFormat;
        size_t i = size_t(pos - window.position());
        if (window.length() < i || window.length() - i < kMinRemaining) {
            if (window.load(pos, kJpegRead) < kMinRefill) return readFailure(window);
            i = 0;
            continue;  // the new window may start past the limit
        }
        ByteReader buf = window.bytes();
        uint8_t byte = 0, marker = 0;
        buf.u8(i, byte);
        buf.u8(i + 1, marker);
        if (byte != 0xFF) {  // not a marker: on to the next 0xFF or the window's end
            const size_t last = window.length() - kMinRemaining;
            const size_t next = buf.findFirstOf("\xFF", i);
            pos = window.position() + (next > last ? last + 1 : next);
            continue;
        }
        if (marker == 0xFF) {  // a fill byte
            ++pos;
            continue;
        }
        uint16_t length = 0;
        buf.u16be(i + 2, length);
        const size_t segment = size_t(length) + 2;
        const bool exif = marker == 0xE1 && buf.matches(i + 4, "Exif");
        if (!buf.has(i, segment) && !exif) {
            if (window.load(pos, std::max(kJpegRead, segment)) < segment)
                return readFailure(window);
            i = 0;
            buf = window.bytes();
        }
        if (isBaselineOrProgressive(marker)) {
            uint8_t precision = 0, components = 0;
            uint16_t height = 0, width = 0;
            if (!buf.u8(i + 4, precision) || !buf.u16be(i + 5, height) ||
                !buf.u16be(i + 7, width) || !buf.u8(i + 9, components))
                return kParseReadError;
            info->depth = int32_t(components) * precision;
            info->height = height;
            info->width = width;
            setFormatName(info, "JPEG");
            info->containerId = kContainerJpeg;
            info->formatCode = kFormatJpeg;
            return kParseOk;
        }
        // Lossless, extended and hierarchical frames are not shown.
        if (isOtherFrame(marker)) return kParseNotThisFormat;
        if (exif && exifBlocks++ < kJpegMaxExifBlocks) {
            int code = ParseTiff(info, file, int64_t(pos + kExifTiffOffset));
            if (code == kParseNoMemory) return code;
        }
        pos += segment;
    }
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseJpeg(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseJpeg(info, file, start); });
}

}  // namespace velloran::media
