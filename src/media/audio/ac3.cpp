// AC-3 elementary streams: the first usable sync frame.
#include "media/audio/ac3.h"

namespace velloran::media {

namespace {

constexpr size_t kWindow = 2048;
constexpr size_t kSyncBytes = 7;

const uint32_t kSampleRates[3] = {48000, 44100, 32000};
const uint16_t kBitrates[38] = {32,  32,  40,  40,  48,  48,  56,  56,  64,  64,  80,  80,  96,
                                96,  112, 112, 128, 128, 160, 160, 192, 192, 224, 224, 256, 256,
                                320, 320, 384, 384, 448, 448, 512, 512, 576, 576, 640, 640};
// Bytes of the sync frame whose header is `p` (at least 7 bytes): E-AC-3
// (bsid above 10) gives its size in the header; AC-3 by rate and size code.
uint64_t frameBytes(const uint8_t* p) {
    if ((p[5] >> 3) > 10) return 2 * ((uint64_t((p[2] & 0x07)) << 8 | p[3]) + 1);
    uint64_t bitrate = kBitrates[p[4] & 0x3F];
    switch (p[4] >> 6) {
        case 0:
            return 2 * (2 * bitrate);
        case 1:
            return 2 * (bitrate * 96000 / 44100 + (p[4] & 1));
        default:
            return 2 * (3 * bitrate);
    }
}

// Whether the sync frame at `at` is followed by the next sync word or by the
// end of the file. The sync word turns up by chance in any data; a frame
// followed by its successor does not.
bool followedBySync(MediaFile& file, uint64_t fileSize, uint64_t at, const uint8_t* p) {
    uint64_t next = at + frameBytes(p);
    if (next >= fileSize || fileSize - next < 2) return true;
    uint8_t b[2];
    return file.readAt(next, b, 2) == 2 && b[0] == 0x0B && b[1] == 0x77;
}

struct Mode {
    uint32_t channels;
    const char* name;
};
const Mode kModes[8] = {{2, "1+1 Ch1,Ch2"},   {1, "1/0 C"},          {2, "2/0 L,R"},
                        {3, "3/0 L,C,R"},     {3, "2/1 L,R,S"},      {4, "3/1 L,C,R,S"},
                        {4, "2/2 L,R,SL,SR"}, {5, "3/2 L,C,R,SL,SR"}};

}  // namespace

namespace {

int parseAc3(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    FileWindow window(*file, kWindow);
    if (window.load(startPos, kWindow) < kSyncBytes)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    if (startPos == 0 && window.bytes().matches(0, "\x0B\x77")) info->signatureFound = 'Y';

    size_t i = 0;
    while (window.position() < kAc3ScanLimit) {
        ByteReader buf = window.bytes();
        if (buf.remaining(i) < kSyncBytes) {
            if (window.load(window.position() + i, kWindow) < kSyncBytes) {
                if (window.outOfMemory()) return kParseNoMemory;
                break;  // the end of the file without a usable sync frame
            }
            i = 0;
            continue;
        }
        // Straight to the next possible sync word, or to the end of the window.
        const size_t last = buf.size() - kSyncBytes;
        const size_t next = buf.findFirstOf("\x0B", i);
        if (next > last) {
            i = last + 1;
            continue;
        }
        i = next;
        const uint8_t* p = buf.data() + i;
        if (p[0] != 0x0B || p[1] != 0x77 || p[4] >= 192 || (p[4] & 0x3F) > 37) {
            ++i;
            continue;
        }
        // A file read from its start must show the frame's successor; inside
        // a container (a start offset) the stream id already said AC-3.
        if (startPos == 0 && !followedBySync(*file, fileSize, window.position() + i, p)) {
            ++i;
            continue;
        }
        info->bitrate = kBitrates[p[4] & 0x3F];
        info->sampleRate = kSampleRates[p[4] >> 6];
        const Mode& mode = kModes[p[6] >> 5];
        info->channels = mode.channels;
        setMediaText(info->channelType, mode.name);
        setMediaText(info->audioCodec, "AC3");
        info->lengthSeconds = int32_t(fileSize / (uint64_t(info->bitrate) * 1000 / 8));
        setFormatName(info, "AC3");
        if (info->containerId == 0) info->containerId = kContainerAc3;
        info->audioCodecId = 18;
        info->formatCode = kFormatAc3;
        return kParseOk;
    }
    setFormatName(info, "UNKNOWN");
    return kParseNotThisFormat;
}

}  // namespace

int ParseAc3(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseAc3(info, file, start); });
}

}  // namespace velloran::media
