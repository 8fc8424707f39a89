/*
 * Checks the "GIF" signature and the 87a or 89a version in up to 20 bytes at `start`, then takes
 * the logical screen width, height and a depth from the screen descriptor.
 */
#include "media/image/gif.h"

namespace velloran::media {

namespace {
constexpr size_t kHeaderRead = 20;
}  // namespace

namespace {

int parseGif(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kHeaderRead);
    // At least 11 bytes are needed so that the flags byte at offset 10 exists; fewer is a read
    // error or out of memory.
    if (window.load(startPos, kHeaderRead) <= 10)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    // The name stays "UNKNOWN" unless every check passes and it becomes "GIF".
    setFormatName(info, "UNKNOWN");
    ByteReader h = window.bytes();
    if (!h.matches(0, "GIF")) return kParseNotThisFormat;
    info->signatureFound = 'Y';
    // A "GIF" prefix with any other version still marks the signature as found but rejects the
    // file.
    if (!h.matches(3, "87a") && !h.matches(3, "89a")) return kParseNotThisFormat;
    uint16_t width = 0, height = 0;
    uint8_t flags = 0;
    h.u16le(6, width);
    h.u16le(8, height);
    h.u8(10, flags);
    info->width = width;
    info->height = height;
    // The low three bits plus one: flags 0xF7 give 7 + 1 = 8.
    info->depth = (flags & 7) + 1;
    setFormatName(info, "GIF");
    info->containerId = kContainerGif;
    info->formatCode = kFormatGif;
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseGif(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseGif(info, file, start); });
}

}  // namespace velloran::media
