// FORM/AIFF: the "COMM" chunk and the length from "SSND".
#include "media/audio/aiff.h"

namespace velloran::media {

namespace {

constexpr size_t kWindow = 2048;
constexpr size_t kChunkHeader = 8;

// The sample rate from an 80-bit extended value: the top 32 bits of the
// mantissa shifted right by 30 minus the exponent's low byte, rounded by the
// last bit shifted out.
uint32_t extendedRate(const ByteReader& c, size_t off) {
    uint8_t exponentLow = 0;
    uint32_t mantissa = 0;
    if (!c.u8(off + 1, exponentLow) || !c.u32be(off + 2, mantissa)) return 0;
    int shift = 30 - int(exponentLow);
    if (shift <= 0) return mantissa;
    if (shift > 32) return 0;
    uint32_t last = shift == 32 ? mantissa >> 31 : (mantissa >> (shift - 1)) & 1;
    uint32_t value = shift == 32 ? 0 : mantissa >> shift;
    return value + last;
}

}  // namespace

namespace {

int parseAiff(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kWindow);
    if (window.load(startPos, kWindow) < 20) {
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    }
    setFormatName(info, "UNKNOWN");
    ByteReader head = window.bytes();
    if (!head.matches(0, "FORM") || !head.matches(8, "AIFF")) return kParseNotThisFormat;
    info->signatureFound = 'Y';
    setFormatName(info, "AIFF");
    info->containerId = kContainerAiff;
    info->audioCodecId = 12;
    info->formatCode = kFormatAiff;

    uint32_t sampleBits = 0;
    size_t off = 12;  // chunk offset in the window
    for (int chunk = 0; chunk < kAiffMaxChunks; ++chunk) {
        ByteReader buf = window.bytes();
        if (!buf.has(off, kChunkHeader)) {
            if (window.load(window.position() + off, kWindow) < kChunkHeader)
                return window.outOfMemory() ? kParseNoMemory : kParseReadError;
            off = 0;
            buf = window.bytes();
        }
        uint32_t size = 0;
        buf.u32be(off + 4, size);
        if (buf.matches(off, "SSND")) {
            uint64_t divisor = uint64_t(info->channels) * info->sampleRate * (sampleBits / 8);
            if (divisor != 0) info->lengthSeconds = int32_t(uint64_t(size) / divisor);
            return kParseOk;
        }
        // Chunks of odd size are followed by a pad byte.
        const uint64_t occupies = kChunkHeader + uint64_t(size) + (size & 1);
        if (buf.has(off, occupies)) {
            if (buf.matches(off, "COMM")) {
                uint16_t channels = 0, bits = 0;
                buf.u16be(off + 8, channels);
                buf.u16be(off + 14, bits);
                info->channels = channels;
                sampleBits = bits;
                info->sampleRate = extendedRate(buf, off + 16);
                info->bitsPerSample = bits;
                info->bitrate =
                    uint32_t(uint64_t(info->sampleRate) * channels * (bits / 8) * 8 / 1000);
            }
            off += size_t(occupies);
            continue;
        }
        // The chunk runs past the window: look at what follows from its start.
        uint64_t chunkPos = window.position() + off;
        if (window.load(chunkPos, kWindow) < kChunkHeader)
            return window.outOfMemory() ? kParseNoMemory : kParseReadError;
        if (window.bytes().matches(0, "SSND")) {
            off = 0;
            continue;
        }
        if (window.length() < occupies) {
            // Skip the chunk by its size (it is not read), unless the file
            // ends inside it.
            uint64_t fileSize = 0;
            if (!file->size(fileSize) || fileSize - chunkPos < occupies) return kParseReadError;
            if (window.load(chunkPos + occupies, kWindow) < kChunkHeader) return kParseReadError;
            off = 0;
            continue;
        }
        off = 0;
    }
    return kParseReadError;
}

}  // namespace

int ParseAiff(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseAiff(info, file, start); });
}

}  // namespace velloran::media
