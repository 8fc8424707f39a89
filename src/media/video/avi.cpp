/*
 * Reads the header chunks of a RIFF AVI file into the media record. parseAvi checks the RIFF/"AVI
 * " signature and then walks the chunks through a FileWindow. It steps into LIST chunks and stops
 * at "movi", at "idx1", or after kAviMaxChunks chunks. An avih chunk gives the frame size, a strh
 * chunk of type vids gives codec, fps, length and a first bitrate, and the strf chunk after a strh
 * fills the video or audio format, depending on the stream type that strh set. ParseAvi turns any
 * exception into kParseNoMemory.
 */
#include "media/video/avi.h"

#include "media/video/screen_ratio.h"
#include "platform/text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velloran::media {

namespace {

// Twelve bytes is the id, size and list type of a LIST header, the most the loop reads before it
// decides what a chunk is.
constexpr size_t kMinRemaining = 12;

enum class Stream { None, Video, Audio };

struct CodecId {
    const char* fourcc;
    int32_t id;
};
// Matched without regard to case; a FourCC not listed gets id 1.
constexpr CodecId kVideoCodecs[] = {{"MJPG", 16}, {"XVID", 5},  {"DX50", 4},  {"DIVX", 3},
                                    {"DIV3", 2},  {"MP43", 12}, {"MP42", 11}, {"MP41", 10}};

struct AudioTag {
    uint16_t tag;
    const char* name;
    int32_t id;
};
constexpr AudioTag kAudioTags[] = {
    {0x0001, "PCM", 11},        {0x0002, "MSADPCM", 13}, {0x0055, "MP1Layer3", 2},
    {0x0050, "MP1Layer1", 4},   {0x0161, "WMA v2", 14},  {0x2000, "AC3", 18},
    {0x6771, "OGG_VORBIS", 17},
};

// Four characters of a FourCC, up to the first NUL.
std::string fourccText(const ByteReader& b, size_t off) {
    std::string_view raw;
    if (!b.bytes(off, 4, raw)) return {};
    // A FourCC padded with NUL keeps only the characters before the NUL, and a failed read gives
    // an empty string.
    return std::string(raw.substr(0, raw.find('\0')));
}

int32_t videoCodecId(std::string_view fourcc) {
    for (const CodecId& c : kVideoCodecs)
        if (platform::equalsIgnoreCase(fourcc, c.fourcc)) return c.id;
    return 1;
}

void readMainHeader(MediaInfo* info, const ByteReader& b, size_t i) {
    uint32_t width = 0, height = 0;
    b.u32le(i + 40, width);
    b.u32le(i + 44, height);
    info->width = width;
    // A zero height is stored as 1 before screenRatioFor is called; a zero width is kept.
    info->height = height ? height : 1;
    setMediaText(info->screenRatio, screenRatioFor(info->width, info->height));
}

void readVideoStreamHeader(MediaInfo* info, const ByteReader& b, size_t i, uint64_t fileSize) {
    // The codec text becomes the handler FourCC and a dash, and readVideoFormat appends the
    // compression FourCC; for example "DIVX" and "DX50" give "DIVX-DX50".
    setMediaText(info->videoCodec, fourccText(b, i + 12) + "-");
    uint32_t scale = 0, rate = 0, length = 0;
    b.u32le(i + 28, scale);
    b.u32le(i + 32, rate);
    b.u32le(i + 40, length);
    // For example rate 30000 and scale 1001 give about 29.97 fps, and a length of 2997 frames then
    // gives 100 seconds.
    info->fps = scale ? double(rate) / double(scale) : 0;
    const double seconds = info->fps > 0 ? double(length) / info->fps : 0;
    info->lengthSeconds = seconds < 2147483647.0 ? int32_t(seconds) : 2147483647;
    // Whole file size per second in kbit/s: 10,000,000 bytes over 100 s gives 800. The end of
    // parseAvi replaces this value whenever the length is nonzero.
    info->bitrate =
        info->lengthSeconds ? uint32_t(fileSize / uint64_t(info->lengthSeconds) * 8 / 1000) : 0;
}

void readVideoFormat(MediaInfo* info, const ByteReader& b, size_t i) {
    const std::string compression = fourccText(b, i + 24);
    setMediaText(info->videoCodec, info->videoCodec.value_or("") + compression);
    info->videoCodecId = videoCodecId(compression);
}

void readAudioFormat(MediaInfo* info, const ByteReader& b, size_t i) {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    b.u16le(i + 8, tag);
    b.u16le(i + 10, channels);
    b.u32le(i + 12, rate);
    b.u16le(i + 22, bits);
    const AudioTag* known = nullptr;
    for (const AudioTag& t : kAudioTags)
        if (t.tag == tag) known = &t;
    if (known) {
        setMediaText(info->audioCodec, known->name);
        info->audioCodecId = known->id;
    } else {
        // An unknown tag keeps any codec name that an earlier audio strf set; only the id becomes
        // 1.
        if (!info->audioCodec) setMediaText(info->audioCodec, "unknown");
        info->audioCodecId = 1;
    }
    info->channels = channels;
    info->sampleRate = rate;
    // A sample size of 0 is reported as 16.
    info->bitsPerSample = bits ? bits : 16;
}

}  // namespace

namespace {

int parseAvi(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    // Set before the signature check, so a file rejected here leaves "UNKNOWN" rather than another
    // format's name.
    setFormatName(info, "UNKNOWN");
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    FileWindow window(*file, kAviMaxHeaderChunk);
    // A short load counts as a read error unless the allocation failed, so a file shorter than 12
    // bytes gives kParseReadError, not kParseNotThisFormat.
    auto failure = [&] { return window.outOfMemory() ? kParseNoMemory : kParseReadError; };
    if (window.load(startPos, kAviRead) < kMinRemaining) return failure();
    if (!window.bytes().matches(0, "RIFF") || !window.bytes().matches(8, "AVI "))
        return kParseNotThisFormat;
    info->signatureFound = 'Y';
    setFormatName(info, "AVI");
    info->containerId = kContainerAvi;
    info->formatCode = kFormatAvi;
    // Starts at the file size and only grows with LIST sizes; it feeds the final bitrate.
    uint64_t remembered = fileSize;

    Stream stream = Stream::None;
    uint64_t pos = startPos + 12;
    for (int n = 0; n < kAviMaxChunks; ++n) {
        size_t i = size_t(pos - window.position());
        // pos is a file offset and i is its offset inside the window; the window is reloaded at
        // pos when fewer than 12 bytes remain after i.
        if (window.length() < i || window.length() - i < kMinRemaining) {
            if (window.load(pos, kAviRead) < kMinRemaining) return failure();
            i = 0;
        }
        ByteReader b = window.bytes();
        if (b.matches(i, "idx1")) break;
        if (b.matches(i, "LIST")) {
            if (b.matches(i + 8, "movi")) break;
            uint32_t listSize = 0;
            b.u32le(i + 4, listSize);
            remembered = std::max<uint64_t>(remembered, listSize);
            // Skips only the 12-byte LIST header, so the next pass reads the list's first subchunk
            // instead of jumping over the list.
            pos += 12;  // walk the list's own chunks
            continue;
        }
        uint32_t size = 0;
        b.u32le(i + 4, size);
        // Chunk data is padded to an even length: a size of 5 gives a total of 5 + 1 + 8 = 14.
        const uint64_t total = uint64_t(size) + (size & 1) + 8;
        const bool avih = b.matches(i, "avih"), strh = b.matches(i, "strh"),
                   strf = b.matches(i, "strf");
        // A header chunk that is cut off by the window is reloaded from its start only if it fits
        // in kAviMaxHeaderChunk; a larger one is stepped over unread.
        if ((avih || strh || strf) && !b.has(i, size_t(std::min<uint64_t>(total, SIZE_MAX))) &&
            total <= kAviMaxHeaderChunk) {
            if (window.load(pos, std::max<size_t>(kAviRead, size_t(total))) < total)
                return failure();
            i = 0;
            b = window.bytes();
        }
        if (b.has(i, size_t(std::min<uint64_t>(total, SIZE_MAX)))) {
            if (avih) {
                readMainHeader(info, b, i);
            } else if (strh) {
                if (b.matches(i + 8, "vids")) {
                    stream = Stream::Video;
                    readVideoStreamHeader(info, b, i, fileSize);
                } else if (b.matches(i + 8, "auds")) {
                    stream = Stream::Audio;
                }
            } else if (strf && stream == Stream::Video) {
                readVideoFormat(info, b, i);
            } else if (strf && stream == Stream::Audio) {
                readAudioFormat(info, b, i);
            }
        }
        // A strf uses up the stream type, so a second strf with no strh before it is ignored.
        if (strf) stream = Stream::None;
        pos += total;
    }
    if (info->lengthSeconds != 0)
        info->bitrate = uint32_t(remembered / (uint64_t(info->lengthSeconds) * 1000 / 8));
    // Running out of kAviMaxChunks before "movi" or "idx1" still counts as success.
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseAvi(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseAvi(info, file, start); });
}

}  // namespace velloran::media
