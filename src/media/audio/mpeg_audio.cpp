// MPEG audio: frame headers, Xing and VBRI headers, ID3 tags.
#include "media/audio/mpeg_audio.h"

#include "media/audio/id3.h"

namespace velloran::media {

namespace {

constexpr size_t kScanWindow = 2048;
constexpr size_t kMinScanBytes = 10;
constexpr size_t kId3v1Size = 128;

enum Version { kMpeg25 = 0, kReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };

const uint16_t kBitrates[14][5] = {
    {32, 32, 32, 32, 8},       {64, 48, 40, 48, 16},      {96, 56, 48, 56, 24},
    {128, 64, 56, 64, 32},     {160, 80, 64, 80, 40},     {192, 96, 80, 96, 48},
    {224, 112, 96, 112, 56},   {256, 128, 112, 128, 64},  {288, 160, 128, 144, 80},
    {320, 192, 160, 160, 96},  {352, 224, 192, 176, 112}, {384, 256, 224, 192, 128},
    {416, 320, 256, 224, 144}, {448, 384, 320, 256, 160},
};

const uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000},  // MPEG-2.5
    {0, 0, 0},
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
};

struct ModeName {
    const char* name;
    uint32_t channels;
};
const ModeName kModes[4] = {{"Stereo", 2}, {"Joint Stereo", 2}, {"Dual channel", 2}, {"Mono", 1}};

struct Codec {
    const char* name;
    int32_t id;
};
// [version][layer index: 0 layer I, 1 layer II, 2 layer III]
const Codec kCodecs[4][3] = {
    {{"Mpeg-25 Layer1", 10}, {"Mpeg-25 Layer2", 9}, {"Mpeg-25 Layer3", 8}},
    {{"", 0}, {"", 0}, {"", 0}},
    {{"Mpeg-2 Layer1", 7}, {"Mpeg-2 Layer2", 6}, {"Mpeg-2 Layer3", 5}},
    {{"Mpeg-1 Layer1", 4}, {"Mpeg-1 Layer2", 3}, {"Mpeg-1 Layer3", 2}},
};

struct Header {
    int version;
    int layer;  // 1..3
    uint32_t bitrate;
    uint32_t sampleRate;
    uint32_t padding;
    int mode;
};

bool decodeHeader(const uint8_t* b, Header& h) {
    h.version = (b[1] >> 3) & 3;
    int layerBits = (b[1] >> 1) & 3;
    int bitrateIndex = b[2] >> 4;
    int rateIndex = (b[2] >> 2) & 3;
    if (h.version == kReserved || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    h.layer = 4 - layerBits;
    int column;
    if (h.version == kMpeg1)
        column = h.layer - 1;
    else
        column = h.layer == 1 ? 3 : 4;
    h.bitrate = bitrateIndex == 0 ? 0 : kBitrates[bitrateIndex - 1][column];
    h.sampleRate = kSampleRates[h.version][rateIndex];
    h.padding = (b[2] >> 1) & 1;
    h.mode = b[3] >> 6;
    return true;
}

// Samples per frame: 384 for layer I, 1152 for layer II, and 1152 (MPEG-1)
// or 576 (MPEG-2 and 2.5) for layer III.
uint32_t samplesPerFrame(const Header& h) {
    if (h.layer == 1) return 384;
    if (h.layer == 3 && h.version != kMpeg1) return 576;
    return 1152;
}

uint32_t frameLength(const Header& h) {
    if (h.layer == 1) return (12000 * h.bitrate / h.sampleRate + h.padding) * 4;
    return samplesPerFrame(h) / 8 * 1000 * h.bitrate / h.sampleRate + h.padding;
}

// Whether the frame whose header `h` stands at `at` (in the file) is followed
// by what a stream holds after a frame: the next frame's header of the same
// version, layer and sample rate, an ID3v1 block, or the end of the file.
// Sync bytes turn up by chance in any data; a frame followed by its
// successor does not. A frame too short to hold its own header (free format,
// bit-rate index 0) cannot be checked this way and is not taken.
bool followedByFrame(MediaFile& file, uint64_t fileSize, uint64_t at, const Header& h) {
    uint32_t length = frameLength(h);
    if (length <= 4) return false;
    uint64_t next = at + length;
    if (next >= fileSize || fileSize - next < 4) return true;  // the last frame, cut or whole
    uint8_t b[4];
    if (file.readAt(next, b, 4) != 4) return false;
    if (b[0] == 'T' && b[1] == 'A' && b[2] == 'G') return true;
    Header n;
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0 || !decodeHeader(b, n)) return false;
    return n.version == h.version && n.layer == h.layer && n.sampleRate == h.sampleRate;
}

// A Xing (or Info) or VBRI header in the frame at `f`: the frame count and
// the byte count of the stream, when the header gives them.
struct VbrTotals {
    uint32_t frames = 0;
    uint32_t bytes = 0;
    bool hasBytes = false;
};

bool readXing(const ByteReader& buf, size_t f, const Header& h, VbrTotals& out) {
    size_t offset;
    bool mono = h.mode == 3;
    if (h.version == kMpeg1)
        offset = mono ? 21 : 36;
    else
        offset = mono ? 13 : 21;
    if (!buf.has(f + offset, 8) || !buf.matches(f + offset, "Xing")) return false;
    uint32_t flags = 0;
    buf.u32be(f + offset + 4, flags);
    size_t need = 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                  ((flags & 8) ? 4 : 0);
    if (!buf.has(f + offset, need)) return false;
    size_t p = f + offset + 8;
    if (flags & 1) {
        buf.u32be(p, out.frames);
        p += 4;
    }
    if (flags & 2) {
        buf.u32be(p, out.bytes);
        out.hasBytes = true;
    }
    return true;
}

// VBRI sits 32 bytes after the 4-byte frame header.
bool readVbri(const ByteReader& buf, size_t f, VbrTotals& out) {
    size_t v = f + 36;
    if (!buf.has(v, 18) || !buf.matches(v, "VBRI")) return false;
    buf.u32be(v + 10, out.bytes);
    buf.u32be(v + 14, out.frames);
    out.hasBytes = true;
    return true;
}

}  // namespace

namespace {

int parseMpegAudio(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    FileWindow window(*file, kScanWindow);
    if (window.load(startPos, kScanWindow) < 3) {
        return window.outOfMemory() ? kParseNoMemory : kParseNotThisFormat;
    }
    setFormatName(info, "MP3");
    info->formatCode = kFormatMpegAudio;
    {
        ByteReader b = window.bytes();
        uint8_t b0 = 0, b1 = 0;
        b.u8(0, b0);
        b.u8(1, b1);
        if (startPos == 0 &&
            (b.matches(0, "TAG") || b.matches(0, "ID3") || (b0 == 0xFF && b1 >= 0xE0)))
            info->signatureFound = 'Y';
    }

    int found = 0;
    uint32_t averageRate = 0;  // bit/s from a VBR header
    size_t i = 0;              // scan index in the window
    bool ended = false;
    while (!ended && window.position() < kMpegAudioScanLimit) {
        ByteReader buf = window.bytes();
        if (buf.remaining(i) < kMinScanBytes) {
            uint64_t next = window.position() + i;
            if (window.load(next, kScanWindow) < kMinScanBytes) {
                if (window.outOfMemory()) return kParseNoMemory;
                break;  // the end of the file: nothing more to find
            }
            i = 0;
            continue;
        }
        {
            // Only a sync byte or the first letter of a tag the scan still
            // looks for can start anything: the bytes before the next such
            // byte are passed over at once, up to the end of the window.
            const size_t last = buf.size() - kMinScanBytes;
            const std::string_view starts = found == 0       ? std::string_view("\xFFIT")
                                            : found % 2 == 0 ? std::string_view("\xFFT")
                                                             : std::string_view("\xFF");
            const size_t next = buf.findFirstOf(starts, i);
            if (next > last) {
                i = last + 1;
                continue;
            }
            i = next;
        }
        const uint8_t* p = buf.data() + i;
        if (p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && found < 4) {
            Header h;
            if (!decodeHeader(p, h)) {
                ++i;
                if (found > 1) found -= 2;
                continue;
            }
            // A file read from its start must show its first frame followed
            // by the next one; inside a container (a start offset) the next
            // frame may lie past the packet, so the container's word stands.
            if (startPos == 0 && found < 2 &&
                !followedByFrame(*file, fileSize, window.position() + i, h)) {
                ++i;
                continue;
            }
            info->channels = kModes[h.mode].channels;
            const Codec& codec = kCodecs[h.version][h.layer - 1];
            if (found >= 2) {
                setMediaText(info->channelType, kModes[h.mode].name);
                setMediaText(info->audioCodec, codec.name);
            }
            info->audioCodecId = codec.id;
            info->bitrate = h.bitrate;
            info->sampleRate = h.sampleRate;

            VbrTotals vbr;
            if (readXing(buf, i, h, vbr) || readVbri(buf, i, vbr)) {
                if (vbr.frames > 0) {
                    uint64_t total = vbr.hasBytes ? vbr.bytes : fileSize;
                    // Bytes per frame times frames per second, in bit/s.
                    uint64_t rate = total / vbr.frames * h.sampleRate / (samplesPerFrame(h) / 8);
                    if (rate != 0 && rate <= UINT32_MAX) {
                        averageRate = uint32_t(rate);
                        uint64_t seconds = total * 8 / rate;
                        info->lengthSeconds = seconds > INT32_MAX ? INT32_MAX : int32_t(seconds);
                    }
                }
            }
            found += 2;
            i += frameLength(h);
            if (found == 4) {
                // Two frames in a row and no ID3v2 tag: the only tag left
                // to look at is an ID3v1 block at the very end.
                if (fileSize >= kId3v1Size) {
                    uint8_t block[kId3v1Size];
                    if (file->readAt(fileSize - kId3v1Size, block, kId3v1Size) == kId3v1Size)
                        readId3v1(info, ByteReader(block, kId3v1Size));
                }
                ended = true;
            } else if (found > 4) {
                ended = true;
            }
            continue;
        }
        if (found == 0 && buf.matches(i, "ID3")) {
            uint64_t total = 0;
            if (buf.has(i, 10) && id3v2TotalSize(buf.sub(i, 10), total)) {
                if (buf.has(i, total))
                    readId3v2(info, buf.sub(i, total));
                else
                    readId3v2FromFile(info, *file, window.position() + i, total);
                found = 1;
                uint64_t next = window.position() + i + total;
                if (window.load(next, kScanWindow) == 0 && window.outOfMemory())
                    return kParseNoMemory;
                i = 0;
                continue;
            }
        }
        if (found % 2 == 0 && buf.matches(i, "TAG")) {
            if (buf.has(i, kId3v1Size)) {
                readId3v1(info, buf.sub(i, kId3v1Size));
            } else {
                uint8_t block[kId3v1Size];
                if (file->readAt(window.position() + i, block, kId3v1Size) == kId3v1Size)
                    readId3v1(info, ByteReader(block, kId3v1Size));
            }
            found += 1;
            i += kId3v1Size;
            continue;
        }
        ++i;
    }

    if (found < 4) {
        setFormatName(info, "UNKNOWN");
        return kParseNotThisFormat;
    }
    if (averageRate != 0) {
        info->bitrate = averageRate / 1000;
    } else if (info->bitrate != 0) {
        uint64_t bytesPerSecond = uint64_t(info->bitrate) * 1000 / 8;
        uint64_t seconds = fileSize / bytesPerSecond;
        info->lengthSeconds = seconds > INT32_MAX ? INT32_MAX : int32_t(seconds);
    }
    if (info->containerId == 0) info->containerId = kContainerMpegAudio;
    return kParseOk;
}

}  // namespace

int ParseMpegAudio(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseMpegAudio(info, file, start); });
}

}  // namespace velloran::media
