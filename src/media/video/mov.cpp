// The walk is linear: entering an atom only skips its header, so nesting
// costs no recursion and every step moves forward.
#include "media/video/mov.h"

#include "media/video/mp4_audio_config.h"

#include "media/video/screen_ratio.h"
#include "platform/text.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::media {

namespace {

// An atom's header is its 32-bit big-endian size followed by its four-character type, and the size
// counts the header itself.
constexpr uint64_t kAtomHeader = 8;
// A size field of 1 puts a 64-bit size after the type, which makes the header 16 bytes.
constexpr uint64_t kLargeAtomHeader = 16;

// Holds the kind of the current track. The vmhd or smhd atom sets it and each trak clears it, so
// stsd and stts are read only for the kind of track they follow.
enum class Track { None, Video, Sound };

// Holds the state of one walk, which the atom readers share. A compressed movie header is walked
// with a copy that is then copied back, so what it finds reaches the caller.
struct Walk {
    bool moovEntered = false;
    Track track = Track::None;
    uint64_t remembered = 0;  // file size, raised to a larger "mdat"
    // Becomes kParseOk once moov is entered. Most stops after that leave it so, which keeps what
    // was already read.
    int result = kParseNotThisFormat;
    // Set from mvhd and used by stts, so the frame rate is 0 unless mvhd came before the track's
    // stts.
    uint32_t timeScale = 0;
    uint64_t duration = 0;
    // Counts the compressed headers around the current walk. readCompressedMovie refuses to
    // inflate at kMovMaxCmovDepth or deeper.
    int cmovDepth = 0;
};

struct CodecId {
    const char* fourcc;
    int32_t id;
};
constexpr CodecId kVideoCodecs[] = {{"mp4v", 9}, {"SVQ3", 19}, {"SVQ1", 18}, {"jpeg", 16}};
constexpr CodecId kAudioCodecs[] = {{"mp4a", 19}, {"QDM2", 20}};

// Searches the first n entries in order, ignoring case; a fourcc not listed yields 1.
int32_t codecId(std::string_view fourcc, const CodecId* table, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (platform::equalsIgnoreCase(fourcc, table[k].fourcc)) return table[k].id;
    return 1;
}

// Returns empty when fewer than four bytes can be read at off. Otherwise it returns the bytes up
// to the first NUL, or all four if there is none.
std::string fourccText(const ByteReader& b, size_t off) {
    std::string_view raw;
    if (!b.bytes(off, 4, raw)) return {};
    return std::string(raw.substr(0, raw.find('\0')));
}

// These top-level atoms prove the signature and are skipped whole.
bool isMarkerAtom(const ByteReader& b, size_t i) {
    for (const char* t : {"free", "skip", "wide", "pnot", "mdat", "ftyp"})
        if (b.matches(i + 4, t)) return true;
    return false;
}

// i is the atom's size field and the version byte is at 8. The creation and modification times
// take 4 bytes each, or 8 each in version 1, so the time scale sits at 20 or 28. Example: scale
// 600 and duration 90000 give 150 seconds. A zero scale gives 0, the result is capped at
// INT32_MAX, and failed reads leave the fields 0.
void readMovieHeader(MediaInfo* info, Walk& w, const ByteReader& b, size_t i) {
    uint8_t version = 0;
    b.u8(i + 8, version);
    uint32_t scale = 0;
    uint64_t duration = 0;
    if (version == 1) {  // 64-bit times: the scale and duration sit further on
        b.u32be(i + 28, scale);
        b.u64be(i + 32, duration);
    } else {
        uint32_t d = 0;
        b.u32be(i + 20, scale);
        b.u32be(i + 24, d);
        duration = d;
    }
    w.timeScale = scale;
    w.duration = duration;
    const uint64_t seconds = scale ? duration / scale : 0;
    info->lengthSeconds = int32_t(std::min<uint64_t>(seconds, INT32_MAX));
}

// i is the stsd atom. Its first sample entry starts at 16 with the entry size, and the format is
// at 20; only that first entry is read. Width and height sit at entry offsets 32 and 34. For
// sound, channels and sample size are at 24 and 26, and the integer half of the 16.16 rate is at
// 32.
void readSampleDescription(MediaInfo* info, const Walk& w, const ByteReader& b, size_t i) {
    const std::string format = fourccText(b, i + 20);
    if (w.track == Track::Video) {
        setMediaText(info->videoCodec, format);
        info->videoCodecId = codecId(format, kVideoCodecs, std::size(kVideoCodecs));
        uint16_t width = 0, height = 0;
        b.u16be(i + 48, width);
        b.u16be(i + 50, height);
        info->width = width;
        // A height of 0 is stored as 1 before the screen ratio is taken from the pair.
        info->height = height ? height : 1;
        setMediaText(info->screenRatio, screenRatioFor(info->width, info->height));
    } else if (w.track == Track::Sound) {
        // Matched on the raw four bytes, because fourccText would cut this code at its NUL.
        if (b.matches(i + 20, std::string_view("ms\0U", 4))) {
            setMediaText(info->audioCodec, ".mp3");
            info->audioCodecId = 2;
        } else {
            setMediaText(info->audioCodec, format);
            info->audioCodecId = codecId(format, kAudioCodecs, std::size(kAudioCodecs));
        }
        uint16_t channels = 0, bits = 0, rate = 0;
        b.u16be(i + 40, channels);
        b.u16be(i + 42, bits);
        b.u16be(i + 48, rate);
        info->channels = channels;
        // The esds configuration replaces the field only when it yields a count. mp4AudioChannels
        // sees the entry from its size field to the atom's end.
        if (format == "mp4a") {
            // The entry's own field is a fixed 2 in ISO files.
            if (auto real = mp4AudioChannels(b.sub(i + 16, b.remaining(i + 16))))
                info->channels = *real;
        }
        info->bitsPerSample = bits;
        info->sampleRate = rate;
    }
}

// Frame rate: the video samples over the movie's exact duration.
void readTimeToSample(MediaInfo* info, const Walk& w, const ByteReader& b, size_t i,
                      uint64_t atomSize) {
    // The entry count is at 12, followed by pairs of sample count and sample duration from 16;
    // only the counts are summed. The loop stops at the atom's end whatever count is claimed.
    uint32_t entries = 0;
    b.u32be(i + 12, entries);
    uint64_t samples = 0;
    for (uint64_t k = 0; k < entries; ++k) {
        const uint64_t off = 16 + k * 8;
        uint32_t count = 0;
        if (off + 4 > atomSize || !b.u32be(i + size_t(off), count)) break;
        samples += count;
    }
    // Example: 3000 samples with duration 60000 at scale 600 span 100 seconds, giving 30 fps. With
    // no movie duration, fps is 0.
    const double seconds = w.timeScale ? double(w.duration) / double(w.timeScale) : 0;
    info->fps = seconds > 0 ? double(samples) / seconds : 0;
}

// Declared here because readCompressedMovie walks the inflated header with it.
int walkAtoms(MediaInfo* info, MediaFile& f, uint64_t begin, Walk& w);

// "cmov": "dcom" naming zlib, then "cmvd" with the inflated size and the
// compressed movie header. Returns the code of the walk over the inflated data.
int readCompressedMovie(MediaInfo* info, Walk& w, const ByteReader& b, size_t i) {
    // After the cmov header comes the dcom atom (type at 12, "zlib" at 16) and then cmvd (size at
    // 20, type at 24, inflated size at 28, data at 32). The data length is cmvd's size less 8
    // header bytes and 4 size bytes, hence the refusal below 12.
    uint32_t cmvdSize = 0, inflatedSize = 0;
    if (!b.matches(i + 12, "dcom") || !b.matches(i + 16, "zlib") || !b.matches(i + 24, "cmvd") ||
        !b.u32be(i + 20, cmvdSize) || !b.u32be(i + 28, inflatedSize) || cmvdSize < 12)
        return kParseNotThisFormat;
    std::string_view packed;
    if (!b.bytes(i + 32, cmvdSize - 12, packed)) return kParseNotThisFormat;
    // With depth limit 1, only a cmov outside any inflated data is inflated.
    if (inflatedSize > kMovMaxInflated || w.cmovDepth >= kMovMaxCmovDepth)
        return kParseNotThisFormat;
    std::vector<uint8_t> movie;
    try {
        movie.resize(size_t(inflatedSize) + 10);
    } catch (const std::bad_alloc&) {
        return kParseNoMemory;
    }
    // uncompress sets length to the bytes it produced. Any result other than Z_OK, a buffer too
    // small included, rejects the header.
    uLongf length = uLongf(movie.size());
    if (uncompress(movie.data(), &length, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK)
        return kParseNotThisFormat;
    MediaFile inflated(std::string_view(reinterpret_cast<const char*>(movie.data()), length));
    // The copy keeps the time scale, duration and remembered size, but starts as if no moov were
    // seen, because the inflated data must itself begin with moov.
    Walk inner = w;
    inner.moovEntered = false;
    inner.track = Track::None;
    inner.result = kParseNotThisFormat;
    ++inner.cmovDepth;
    walkAtoms(info, inflated, 0, inner);
    // Copies the inner result and values back to the caller, then lowers the depth to the caller's
    // level.
    w = inner;
    --w.cmovDepth;
    return w.result;
}

int walkAtoms(MediaInfo* info, MediaFile& f, uint64_t begin, Walk& w) {
    // The window holds at most kMovMaxAtomRead bytes and starts with kMovRead bytes at begin.
    FileWindow window(f, kMovMaxAtomRead);
    uint64_t pos = begin;
    window.load(pos, kMovRead);
    for (int n = 0; n < kMovMaxAtoms; ++n) {
        size_t i = size_t(pos - window.position());
        if (pos < window.position() || window.length() < i || window.length() - i < kAtomHeader) {
            // Reloads at pos; fewer than 8 bytes there means the end of the file. Before moov that
            // is a read error; after moov the walk ends with what it found.
            if (window.load(pos, kMovRead) < kAtomHeader) {
                if (window.outOfMemory()) return w.result = kParseNoMemory;
                if (!w.moovEntered) w.result = kParseReadError;
                break;
            }
            i = 0;
        }
        ByteReader b = window.bytes();
        uint32_t size32 = 0;
        b.u32be(i, size32);
        uint64_t size = size32;
        uint64_t header = kAtomHeader;
        if (size32 == 1) {
            // A 64-bit size follows the type (large media data, mostly).
            if (!b.has(i, kLargeAtomHeader)) {
                if (window.load(pos, kMovRead) < kLargeAtomHeader) {
                    if (window.outOfMemory()) return w.result = kParseNoMemory;
                    if (!w.moovEntered) w.result = kParseReadError;
                    break;
                }
                i = 0;
                b = window.bytes();
            }
            b.u64be(i + 8, size);
            header = kLargeAtomHeader;
        }
        // Example: pos 100 with a 64-bit size of UINT64_MAX would overflow pos, so the size
        // becomes 0 and the check below ends the walk.
        if (size > UINT64_MAX - pos) size = 0;  // past any file: as the end of it
        const bool marker = isMarkerAtom(b, i);
        if (marker) {
            info->signatureFound = 'Y';
            // remembered starts at the file size, so only an mdat claiming more than the whole
            // file raises it.
            if (b.matches(i + 4, "mdat")) w.remembered = std::max(w.remembered, size);
            // moov is entered by its header alone, so a top-level marker after it means its
            // children have all been walked.
            if (w.moovEntered) break;
        }
        // An atom shorter than its header (0: "to the end of the file") would
        // not move the walk on: it ends the walk as the end of the file does.
        if (size < header && !b.matches(i + 4, "moov")) {
            if (!w.moovEntered) w.result = kParseReadError;
            break;
        }
        if (marker) {
            pos += size;
            continue;
        }
        if (b.matches(i + 4, "moov")) {
            // Loads up to kMovMaxAtomRead bytes of moov at once so its children are read from
            // memory. A moov cut short by the file's end is a read error.
            if (!b.has(i, size_t(std::min<uint64_t>(size, kMovMaxAtomRead)))) {
                const size_t want = size_t(std::min<uint64_t>(size, kMovMaxAtomRead));
                if (window.load(pos, std::max(kMovRead, want)) < want) {
                    w.result = window.outOfMemory() ? kParseNoMemory : kParseReadError;
                    break;
                }
            }
            w.moovEntered = true;
            info->containerId = kContainerMov;
            w.result = kParseOk;
            // Reset here; parseMov computes the bitrate after the walk.
            info->bitrate = 0;
            pos += header;
            continue;
        }
        // Before moov only marker atoms may appear, and anything else means another format.
        if (!w.moovEntered) {
            w.result = kParseNotThisFormat;
            break;
        }
        const bool container = b.matches(i + 4, "trak") || b.matches(i + 4, "mdia") ||
                               b.matches(i + 4, "minf") || b.matches(i + 4, "stbl");
        // Entered by stepping over the header, so the children are the next atoms visited.
        if (container) {
            if (b.matches(i + 4, "trak")) w.track = Track::None;
            pos += header;
            continue;
        }
        if (b.matches(i + 4, "vmhd")) w.track = Track::Video;
        if (b.matches(i + 4, "smhd")) w.track = Track::Sound;
        const bool mvhd = b.matches(i + 4, "mvhd"), stsd = b.matches(i + 4, "stsd"),
                   stts = b.matches(i + 4, "stts"), cmov = b.matches(i + 4, "cmov");
        // These atoms when larger than kMovMaxAtomRead, and every other atom, are skipped unread
        // by their size.
        if ((mvhd || stsd || stts || cmov) && size <= kMovMaxAtomRead) {
            if (!b.has(i, size_t(size))) {
                if (window.load(pos, std::max(kMovRead, size_t(size))) < size) {
                    if (window.outOfMemory()) return w.result = kParseNoMemory;
                    break;  // cut short by the end of the file
                }
                i = 0;
                b = window.bytes();
            }
            // Seen from 8 bytes before its body, whatever the header's length.
            const ByteReader atom =
                b.sub(i + size_t(header - kAtomHeader), size_t(size - (header - kAtomHeader)));
            if (mvhd) readMovieHeader(info, w, atom, 0);
            if (stsd) readSampleDescription(info, w, atom, 0);
            if (stts && w.track == Track::Video) readTimeToSample(info, w, atom, 0, atom.size());
            if (cmov) {
                w.result = readCompressedMovie(info, w, atom, 0);
                return w.result;  // the inflated header was the whole movie header
            }
        }
        // size is at least the header length here, so pos always advances.
        pos += size;
    }
    return w.result;
}

}  // namespace

namespace {

int parseMov(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    // A negative start counts as 0.
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    // Only a call from the file's start clears the flag; walkAtoms sets it to 'Y' on a marker
    // atom.
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    int result = kParseNotThisFormat;
    // An empty file is not this format. Fewer than 8 bytes at start, too few for one atom header,
    // is a read error.
    if (fileSize != 0) {
        uint8_t head[8];
        if (file->readAt(startPos, head, sizeof head) <= 7) {
            result = kParseReadError;
        } else {
            Walk w;
            w.remembered = fileSize;
            result = walkAtoms(info, *file, startPos, w);
            // Seconds times 1000/8 gives the divisor for kilobits a second. Example: 1,000,000
            // bytes over 10 seconds is 1,000,000 / 1250 = 800.
            if (result == kParseOk && info->lengthSeconds != 0)
                info->bitrate = uint32_t(w.remembered / (uint64_t(info->lengthSeconds) * 1000 / 8));
        }
    }
    // Every other result, read and memory errors included, names the format UNKNOWN.
    if (result == kParseOk) {
        setFormatName(info, "MOV");
        info->formatCode = kFormatMov;
    } else {
        setFormatName(info, "UNKNOWN");
    }
    return result;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseMov(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseMov(info, file, start); });
}

}  // namespace velloran::media
