/*
 * Reads the header of a RealMedia file by walking its chunks from ".RMF" on. Each chunk starts
 * with a four-letter tag and a big-endian 32-bit size. The walk ends when the header count given
 * by ".RMF" is used up, when a DATA chunk comes, or at the walk limit. PROP gives the bitrate and
 * duration of the whole file. Each MDPR chunk describes one stream and passes its type-specific
 * data to the video or audio reader. A Walk carries the PROP values to later chunks, so MDPR
 * durations and bitrates only fill in what PROP left at zero.
 */
#include "media/video/real_media.h"

#include "media/video/screen_ratio.h"
#include "platform/text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velloran::media {

namespace {

constexpr size_t kChunkHeader = 8;

enum class Stream { None, Video, Audio };

struct Walk {
    uint32_t propBitrate = 0;   // bit/s, 0 when the file gave none
    uint32_t propDuration = 0;  // ms
    uint32_t bitrate = 0;       // bit/s, summed
};

struct CodecId {
    const char* fourcc;
    int32_t id;
};
constexpr CodecId kVideoCodecs[] = {{"RV40", 23}, {"RV30", 22}, {"RV20", 21}, {"RV10", 20}};

// The four bytes at `off`, cut at the first NUL; empty when those bytes cannot be read.
std::string fourccText(const ByteReader& b, size_t off) {
    std::string_view raw;
    if (!b.bytes(off, 4, raw)) return {};
    return std::string(raw.substr(0, raw.find('\0')));
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// By the stream's name ("Audio Stream", "Video Stream"); a name that says
// neither (many writers call a stream "The Video Stream") leaves it to the
// MIME type ("audio/x-pn-realaudio", "video/x-pn-realvideo").
Stream streamKind(std::string_view name, std::string_view mime) {
    if (startsWithIgnoreCase(name, "Audio")) return Stream::Audio;
    if (startsWithIgnoreCase(name, "Video")) return Stream::Video;
    if (startsWithIgnoreCase(mime, "audio/")) return Stream::Audio;
    if (startsWithIgnoreCase(mime, "video/")) return Stream::Video;
    return Stream::None;
}

// Type-specific data of a video stream, all big-endian: codec fourcc at 8, width at 12, height at
// 14, frame rate at 22. Data shorter than 24 bytes sets nothing, and a height of 0 is stored as 1.
void readVideo(MediaInfo* info, const ByteReader& t) {
    if (t.size() < 24) return;
    const std::string codec = fourccText(t, 8);
    setMediaText(info->videoCodec, codec);
    info->videoCodecId = 1;
    // A fourcc outside the table keeps id 1; the match ignores case, so "rv40" gives 23.
    for (const CodecId& c : kVideoCodecs)
        if (platform::equalsIgnoreCase(codec, c.fourcc)) info->videoCodecId = c.id;
    uint16_t width = 0, height = 0, fps = 0;
    t.u16be(12, width);
    t.u16be(14, height);
    t.u16be(22, fps);
    info->width = width;
    info->height = height ? height : 1;
    info->fps = fps;
    setMediaText(info->screenRatio, screenRatioFor(info->width, info->height));
}

// Reads only data that opens with the tag and has version 3, 4 or 5. Versions 4 and 5 also need at
// least 66 bytes. Version 3 carries only the channel count, so its rate and sample size are fixed.
void readAudio(MediaInfo* info, const ByteReader& t) {
    if (t.size() < 10 || !t.matches(0, ".ra\xFD")) return;
    uint16_t version = 0;
    t.u16be(4, version);
    if (version == 3) {
        uint16_t channels = 0;
        t.u16be(8, channels);
        info->audioCodecId = 21;
        setMediaText(info->audioCodec, ".ra3");
        info->bitsPerSample = 16;
        info->sampleRate = 8000;
        info->channels = channels;
    } else if (version == 4 && t.size() >= 66) {
        uint16_t rate = 0, bits = 0, channels = 0;
        t.u16be(48, rate);
        t.u16be(52, bits);
        t.u16be(54, channels);
        info->audioCodecId = 22;
        setMediaText(info->audioCodec, fourccText(t, 8));
        info->sampleRate = rate;
        info->bitsPerSample = bits;
        info->channels = channels;
    } else if (version == 5 && t.size() >= 66) {
        uint32_t rate = 0, bits = 0;
        uint16_t channels = 0;
        t.u32be(48, rate);
        t.u32be(56, bits);
        t.u16be(60, channels);
        info->audioCodecId = 23;
        // The codec text joins the fourccs at 8 and 66 with a space; the second is empty when the
        // data ends before 70 bytes.
        setMediaText(info->audioCodec, fourccText(t, 8) + " " + fourccText(t, 66));
        info->sampleRate = rate;
        info->bitsPerSample = bits;
        info->channels = channels;
    }
}

// A media properties header (MDPR) at `i`.
void readStream(MediaInfo* info, Walk& w, const ByteReader& b, size_t i) {
    // Field layout: the average bitrate at +16, the duration in ms at +36, then a length-prefixed
    // name, a length-prefixed MIME type, and a 32-bit length followed by the type-specific data. A
    // read that fails leaves its value at zero.
    uint32_t avgBitrate = 0, duration = 0;
    uint8_t nameLength = 0, mimeLength = 0;
    b.u32be(i + 16, avgBitrate);
    b.u32be(i + 36, duration);
    b.u8(i + 40, nameLength);
    std::string_view name, mime;
    b.bytes(i + 41, nameLength, name);
    const size_t mimeAt = i + 41 + nameLength;
    b.u8(mimeAt, mimeLength);
    b.bytes(mimeAt + 1, mimeLength, mime);
    const size_t specificAt = mimeAt + 1 + mimeLength;
    uint32_t specificLength = 0;
    b.u32be(specificAt, specificLength);
    const ByteReader specific = b.sub(specificAt + 4, specificLength);
    // The name is compared over its first five letters only.
    const Stream kind = streamKind(name.size() >= 5 ? name : std::string_view(), mime);
    if (kind == Stream::None) return;
    // Stream bitrates are summed only when PROP gave none, e.g. 96000 + 32000 gives 128000.
    if (w.propBitrate == 0) w.bitrate += avgBitrate;
    if (kind == Stream::Video) {
        // A video duration replaces any length already set, while an audio duration only fills an
        // empty one. So with no PROP duration, video at 90500 ms gives 90 s whichever MDPR comes
        // first.
        if (w.propDuration == 0) info->lengthSeconds = int32_t(duration / 1000);
        readVideo(info, specific);
    } else {
        if (w.propDuration == 0 && info->lengthSeconds == 0)
            info->lengthSeconds = int32_t(duration / 1000);
        readAudio(info, specific);
    }
}

}  // namespace

namespace {

int parseRealMedia(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    FileWindow window(*file, kRealMediaMaxChunk);
    auto failure = [&] { return window.outOfMemory() ? kParseNoMemory : kParseReadError; };
    if (window.load(startPos, kRealMediaRead) <= 7) return failure();
    setFormatName(info, "UNKNOWN");

    Walk w;
    bool rmf = false;
    uint32_t chunks = 1;  // until ".RMF" gives the header count
    uint64_t pos = startPos;
    for (uint32_t n = 0; n < chunks && n < kRealMediaMaxChunks; ++n) {
        size_t i = size_t(pos - window.position());
        // The chunk header lies outside the loaded bytes, so the window is reloaded at the chunk.
        if (window.length() < i || window.length() - i < kChunkHeader) {
            if (window.load(pos, kRealMediaRead) < kChunkHeader) return failure();
            i = 0;
        }
        ByteReader b = window.bytes();
        // The first chunk must be ".RMF"; anything else is another format.
        if (!rmf && !b.matches(i, ".RMF")) return kParseNotThisFormat;
        if (rmf && b.matches(i, "DATA")) break;
        uint32_t size = 0;
        b.u32be(i + 4, size);
        if (size < kChunkHeader) return kParseReadError;  // would not move the walk on
        const bool wanted = b.matches(i, ".RMF") || b.matches(i, "PROP") || b.matches(i, "MDPR");
        // A wanted chunk longer than the loaded bytes is reloaded whole up to the size limit. A
        // larger one is passed over, and if it is ".RMF" the file is rejected.
        if (wanted && !b.has(i, size) && size <= kRealMediaMaxChunk) {
            if (window.load(pos, std::max<size_t>(kRealMediaRead, size)) < size) return failure();
            i = 0;
            b = window.bytes();
        }
        if (wanted && b.has(i, size)) {
            const ByteReader c = b.sub(i, size);
            if (c.matches(0, ".RMF")) {
                rmf = true;
                info->signatureFound = 'Y';
                info->containerId = kContainerRealMedia;
                uint32_t headers = 0;
                c.u32be(14, headers);
                if (headers == 0) return kParseNotThisFormat;
                // The count excludes ".RMF" itself, so 5 headers allow 6 chunks; UINT32_MAX is
                // kept as is so the sum cannot wrap to 0.
                chunks = headers < UINT32_MAX ? headers + 1 : headers;
            } else if (c.matches(0, "PROP")) {
                uint16_t streams = 0;
                c.u32be(14, w.propBitrate);
                c.u32be(30, w.propDuration);
                c.u16be(46, streams);
                // Replaces any sum built so far, so MDPR bitrates add to PROP's value only when
                // that value is 0.
                w.bitrate = w.propBitrate;
                info->lengthSeconds = int32_t(w.propDuration / 1000);
                if (streams == 0) return kParseNotThisFormat;
            } else {
                readStream(info, w, c, 0);
            }
        } else if (!rmf) {
            return kParseNotThisFormat;  // a ".RMF" header too large to be one
        }
        // Chunks that are not wanted are skipped by their size alone, without being loaded.
        pos += size;
    }
    // Converts bit/s to kbit/s by truncation, e.g. 127999 gives 127.
    info->bitrate = w.bitrate / 1000;
    setFormatName(info, "RM");
    info->formatCode = kFormatRealMedia;
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseRealMedia(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseRealMedia(info, file, start); });
}

}  // namespace velloran::media
