// RIFF/RIFX WAVE: the "fmt ", "fact" and "data" chunks.
#include "media/audio/wav.h"

namespace velloran::media {

namespace {

// The first load must give this many bytes, or even a RIFF file counts as unreadable.
constexpr size_t kHeadSize = 50;
// A chunk starts with a four-byte id and a four-byte size in the file's byte order.
constexpr size_t kChunkHeader = 8;

}  // namespace

namespace {

int parseWav(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kWavMaxWindow);
    if (window.load(startPos, kHeadSize) < kHeadSize) {
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    }
    setFormatName(info, "UNKNOWN");
    ByteReader head = window.bytes();
    // RIFF is little-endian and RIFX big-endian; every later u16 and u32 read takes this.
    bool bigEndian;
    if (head.matches(0, "RIFF"))
        bigEndian = false;
    else if (head.matches(0, "RIFX"))
        bigEndian = true;
    else
        return kParseNotThisFormat;
    // Set before the WAVE check, so a RIFF file of another kind still shows its signature as
    // found.
    info->signatureFound = 'Y';
    if (!head.matches(8, "WAVE")) return kParseNotThisFormat;
    // Reset so only this file's fact or data chunk sets it; a length from fact is kept, as data
    // sets it only while it is 0.
    info->lengthSeconds = 0;

    uint16_t formatTag = 0;
    uint64_t bytesPerSecond = 0;
    bool complete = false;
    // Chunks start after the 12-byte RIFF header.
    uint64_t pos = startPos + 12;
    for (int chunk = 0; chunk < kWavMaxChunks; ++chunk) {
        if (window.load(pos, kChunkHeader) < kChunkHeader) {
            if (window.outOfMemory()) return kParseNoMemory;
            break;  // the file ends before a data chunk
        }
        ByteReader h = window.bytes();
        uint32_t size = 0;
        h.u32(4, bigEndian, size);
        if (h.matches(0, "data")) {
            // A data chunk before any fmt chunk leaves the walk incomplete, so the file is
            // unusable.
            if (bytesPerSecond != 0) {
                // A size beyond the end of the file (a writer that could not
                // go back to fill it in, or a cut file) counts what is there.
                uint64_t data = size;
                uint64_t fileSize = 0;
                // With fileSize 1,000,044 and pos 36, at most 1,000,000 data bytes are counted.
                if (file->size(fileSize) && fileSize - pos - kChunkHeader < data &&
                    fileSize >= pos + kChunkHeader)
                    data = fileSize - pos - kChunkHeader;
                if (info->lengthSeconds == 0)
                    info->lengthSeconds = int32_t((data + 8) / bytesPerSecond);
                complete = true;
            }
            break;
        }
        const bool isFmt = h.matches(0, "fmt ");
        const bool isFact = h.matches(0, "fact");
        if (isFmt || isFact) {
            window.load(pos, kChunkHeader + uint64_t(size));
            if (window.outOfMemory()) return kParseNoMemory;
            ByteReader c = window.bytes();
            if (isFmt) {
                uint16_t channels = 0, bits = 0;
                uint32_t rate = 0, byteRate = 0;
                // Offsets run from the chunk header: format tag at 8, channels at 10, sample rate
                // at 12, byte rate at 16 and bits per sample at 22.
                c.u16(8, bigEndian, formatTag);
                if (c.u16(10, bigEndian, channels)) info->channels = channels;
                if (c.u32(12, bigEndian, rate)) info->sampleRate = rate;
                c.u32(16, bigEndian, byteRate);
                if (c.u16(22, bigEndian, bits)) info->bitsPerSample = bits;
                if (info->bitsPerSample == 0) info->bitsPerSample = 16;
                // In kbit/s: a byte rate of 176,400 gives 1411.
                info->bitrate = uint32_t(byteRate * 8u) / 1000u;
                // Whole bytes per sample times rate and channels: 16-bit stereo at 44100 Hz gives
                // 176,400.
                bytesPerSecond =
                    uint64_t(info->sampleRate) * (info->bitsPerSample / 8) * info->channels;
                // Compressed formats of fewer than 8 bits per sample (4-bit
                // ADPCM) state their byte rate only in the chunk.
                if (bytesPerSecond == 0) bytesPerSecond = byteRate;
            } else {
                uint32_t samples = 0;
                // The fact sample count over the rate gives seconds (441,000 at 44100 Hz is 10 s);
                // it counts only after a fmt chunk has set rate and channels.
                if (c.u32(8, bigEndian, samples) && info->sampleRate != 0 && info->channels != 0)
                    info->lengthSeconds = int32_t(samples / info->sampleRate);
            }
        }
        // Chunks of odd size are followed by a pad byte.
        pos += kChunkHeader + uint64_t(size) + (size & 1);
    }
    // Set before the completeness check, so an unusable file still carries the codec id.
    info->audioCodecId = formatTag == 1 ? 11 : 1;
    // Complete only when a data chunk follows a fmt chunk that gave a non-zero byte rate.
    if (!complete) return kParseUnusable;
    setFormatName(info, "WAVE");
    info->containerId = kContainerWav;
    info->formatCode = kFormatWav;
    return kParseOk;
}

}  // namespace

int ParseWav(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseWav(info, file, start); });
}

}  // namespace velloran::media
