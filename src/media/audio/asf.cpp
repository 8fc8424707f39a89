// ASF: the header object's properties, codecs, tags and streams.
#include "media/audio/asf.h"

#include "media/diagnostics.h"
#include "platform/text.h"

#include <algorithm>

namespace velloran::media {

namespace {

// Size of an ordinary read. The window can grow up to kAsfMaxObjectBuffer to hold a wanted object
// whole.
constexpr size_t kWindow = 2048;
// A 16-byte GUID followed by a 64-bit little-endian size.
constexpr size_t kObjectHeader = 24;
// The header object adds a 32-bit count of child objects and two more bytes: 24 + 4 + 2 = 30.
constexpr size_t kHeaderObjectHeader = 30;
constexpr uint64_t kMaxObjectSize = 0xFFFFFFFFull;  // 4 GiB and more is unusable

// Object and stream-type identifiers, compared with the GUID read at the start of each object.
constexpr Guid kHeaderObject = makeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr Guid kFileProperties = makeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
constexpr Guid kCodecList = makeGuid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6ull);
constexpr Guid kContentDescription = makeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr Guid kExtendedContentDescription =
    makeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);
constexpr Guid kStreamProperties = makeGuid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull);
constexpr Guid kAudioMedia = makeGuid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull);
constexpr Guid kVideoMedia = makeGuid(0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull);

// UTF-16LE text up to its terminator.
std::string utf16Text(std::string_view bytes) {
    // The scan moves in two-byte units and stops at a zero unit or when fewer than two bytes
    // remain, so an odd trailing byte is dropped. For example, the bytes A,0,B,0,0,0,C,0 give end
    // 4 and the text "AB".
    size_t end = 0;
    while (end + 1 < bytes.size() && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
    return platform::utf16BytesToUtf8(bytes.substr(0, end), false);
}

std::string utf16At(const ByteReader& r, size_t off, size_t length) {
    std::string_view bytes;
    ByteReader s = r.sub(off, length);
    s.bytes(0, s.size(), bytes);
    return utf16Text(bytes);
}

// The FourCC is matched without regard to case; any FourCC not in the table gives 1.
int32_t videoCodecIdOf(const char (&fourcc)[5]) {
    struct Row {
        const char* fourcc;
        int32_t id;
    };
    static const Row kRows[] = {{"WMV3", 15}, {"WMV2", 14}, {"WMV1", 13},
                                {"MP43", 12}, {"MP42", 11}, {"MP41", 10}};
    for (const Row& row : kRows) {
        if (platform::equalsIgnoreCase(fourcc, row.fourcc)) return row.id;
    }
    return 1;
}

// Any format tag outside these three gives 1.
int32_t audioCodecIdOf(uint16_t tag) {
    switch (tag) {
        case 0x161:
            return 14;
        case 0x162:
            return 15;
        case 0x163:
            return 16;
        default:
            return 1;
    }
}

// Offsets count from the object's start, its 24-byte header included. The duration is in 100-ns
// units and is rounded to the nearest second: 2,345,000,000 gives (2,345,000,000 + 5,000,000) /
// 10,000,000 = 235. If flag bit 0 is set, the length is zero. The length is then estimated from
// the maximum bitrate, dividing before multiplying: 1,000,000 bytes at 128,000 gives 7 × 8 = 56.
void readFileProperties(MediaInfo* info, const ByteReader& o, uint64_t fileSize) {
    uint64_t duration = 0;
    uint32_t flags = 0, maxBitrate = 0;
    if (o.u64le(72, duration)) {
        uint64_t seconds = (duration + 5000000) / 10000000;
        info->lengthSeconds = seconds > INT32_MAX ? INT32_MAX : int32_t(seconds);
    }
    if (o.u32le(88, flags) && (flags & 1)) info->lengthSeconds = 0;  // broadcast
    if (o.u32le(100, maxBitrate)) info->bitrate = maxBitrate / 1000;
    if (info->lengthSeconds == 0 && maxBitrate != 0) {
        uint64_t seconds = fileSize / maxBitrate * 8;
        info->lengthSeconds = seconds > INT32_MAX ? INT32_MAX : int32_t(seconds);
    }
}

// The entry count is at 40 and the entries start at 44. Each entry holds a type, a UTF-16 name, a
// description and an info blob; only the name is kept. Type 1 fills the video codec and type 2 the
// audio codec, and later entries overwrite earlier ones. Any read past the object's end stops the
// walk.
void readCodecList(MediaInfo* info, const ByteReader& o) {
    uint32_t count = 0;
    if (!o.u32le(40, count) || count == 0 || count >= 0x80000000u) return;
    size_t pos = 44;
    for (uint32_t i = 0; i < count && i < kAsfMaxCodecEntries; ++i) {
        uint16_t type = 0, nameChars = 0, descChars = 0, infoBytes = 0;
        if (!o.u16le(pos, type) || !o.u16le(pos + 2, nameChars)) return;
        size_t nameBytes = size_t(nameChars) * 2;
        if (!o.has(pos + 4, nameBytes)) return;
        std::string name = utf16At(o, pos + 4, nameBytes);
        if (type == 1) setMediaText(info->videoCodec, name);
        if (type == 2) setMediaText(info->audioCodec, name);
        pos += 4 + nameBytes;
        if (!o.u16le(pos, descChars)) return;
        pos += 2 + size_t(descChars) * 2;
        if (!o.u16le(pos, infoBytes)) return;
        pos += 2 + infoBytes;
    }
}

// The title and author lengths, in bytes, are at 24 and 26. Three more lengths follow them, so the
// strings start at 34. The title is set only if its first byte is nonzero. The author is set only
// if its whole range fits in the object.
void readContentDescription(MediaInfo* info, const ByteReader& o) {
    uint16_t titleLength = 0, authorLength = 0;
    if (!o.u16le(24, titleLength) || !o.u16le(26, authorLength)) return;
    uint8_t first = 0;
    if (titleLength > 0 && o.u8(34, first) && first != 0)
        setMediaText(info->title, utf16At(o, 34, titleLength));
    if (o.has(34 + size_t(titleLength), authorLength))
        setMediaText(info->artist, utf16At(o, 34 + size_t(titleLength), authorLength));
}

// The count is at 24 and the descriptors start at 26. Each one gives the name's length in bytes,
// the name, the value type, the value's length and the value. A bounds failure ends the loop,
// keeping what was applied so far.
void readExtendedContentDescription(MediaInfo* info, const ByteReader& o) {
    uint16_t count = 0;
    if (!o.u16le(24, count)) return;
    size_t pos = 26;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t nameLength = 0, type = 0, valueLength = 0;
        if (!o.u16le(pos, nameLength)) return;
        std::string_view nameBytes;
        if (!o.bytes(pos + 2, nameLength, nameBytes)) return;
        // The name's low bytes; descriptor names are ASCII.
        std::string name;
        // At most 16 characters are kept, so longer names never equal any of the names matched in
        // ApplyAsfDescriptor.
        for (size_t c = 0; c + 1 < nameBytes.size() && name.size() < 16; c += 2) {
            if (nameBytes[c] != 0) name.push_back(nameBytes[c]);
        }
        pos += 2 + nameLength;
        if (!o.u16le(pos, type) || !o.u16le(pos + 2, valueLength)) return;
        std::string_view value;
        if (!o.bytes(pos + 4, valueLength, value)) return;
        ApplyAsfDescriptor(info, name, value, type);
        pos += 4 + valueLength;
    }
}

}  // namespace

// Names are matched exactly. The napster header prints a diagnostic and returns 1, even when info
// is null. Genre, album and year are set only for value types 0 and 1, decoded as UTF-16LE text.
// Every other case returns 0.
int ApplyAsfDescriptor(MediaInfo* info, std::string_view name, std::string_view value,
                       uint16_t valueType) {
    if (name == "WM/NapsterHeader") {
        printDiagnostic("is napster\n");
        return 1;
    }
    if (!info) return 0;
    MediaText* field = nullptr;
    if (name == "WM/Genre")
        field = &info->genre;
    else if (name == "WM/AlbumTitle")
        field = &info->album;
    else if (name == "WM/Year")
        field = &info->year;
    if (field && (valueType == 0 || valueType == 1)) setMediaText(*field, utf16Text(value));
    return 0;
}

namespace {

int parseAsf(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    // The window's capacity is the object-buffer cap, so a wanted object up to that size fits in
    // one load.
    FileWindow window(*file, kAsfMaxObjectBuffer);
    // This first load is not checked for length here; ensure reloads and checks at each object.
    window.load(startPos, kWindow);
    if (window.outOfMemory()) return kParseNoMemory;
    setFormatName(info, "UNKNOWN");

    // Makes [pos, pos + n) readable in the window, n clamped to the cap.
    auto ensure = [&](uint64_t pos, size_t n, size_t minimum) -> int {
        uint64_t off = pos - window.position();
        // The pos >= position test comes first, because off is unsigned and would wrap for a
        // position before the window.
        if (pos >= window.position() && off <= window.length() && window.length() - off >= n)
            return kParseOk;
        size_t got = window.load(pos, std::max(kWindow, n));
        if (window.outOfMemory()) return kParseNoMemory;
        return got < minimum ? kParseReadError : kParseOk;
    };

    bool headerSeen = false, audioSeen = false, videoSeen = false;
    uint32_t audioBitrate = 0;
    uint32_t objects = 0, walked = 0;
    uint64_t pos = startPos;
    // The walk ends when a first audio and a first video stream have both been seen, when all the
    // counted child objects have been walked, or at an object too small to move on.
    while (!(audioSeen && videoSeen)) {
        if (headerSeen && walked >= objects) break;
        // Thirty bytes are asked for, but only 24 are required; just the header object needs the
        // extra six.
        if (int rc = ensure(pos, kHeaderObjectHeader, kObjectHeader); rc != kParseOk) return rc;
        ByteReader w = window.bytes();
        size_t at = size_t(pos - window.position());
        Guid id;
        uint64_t size = 0;
        if (!w.guid(at, id) || !w.u64le(at + 16, size)) return kParseReadError;
        if (!headerSeen) {
            // The first object must be the header. The walk then steps inside it, past its 30-byte
            // header, so the objects counted and walked are its children.
            if (!(id == kHeaderObject)) return kParseNotThisFormat;
            info->signatureFound = 'Y';
            info->containerId = kContainerAsf;
            if (!w.u32le(at + 24, objects)) return kParseReadError;
            objects = std::min(objects, kAsfMaxObjects);
            headerSeen = true;
            pos += kHeaderObjectHeader;
            continue;
        }
        if (size > kMaxObjectSize) return kParseUnusable;
        if (size < kObjectHeader) break;  // an object that would not move the walk on
        ++walked;
        const bool wanted = id == kFileProperties || id == kCodecList ||
                            id == kContentDescription || id == kExtendedContentDescription ||
                            id == kStreamProperties;
        if (wanted) {
            // An object larger than the cap is read only up to the cap. The readers' bounds checks
            // then stop at that cut.
            size_t want = size_t(std::min<uint64_t>(size, kAsfMaxObjectBuffer));
            if (int rc = ensure(pos, want, want); rc != kParseOk) return rc;
            ByteReader o = window.bytes().sub(size_t(pos - window.position()), want);
            if (id == kFileProperties) {
                readFileProperties(info, o, fileSize);
            } else if (id == kCodecList) {
                readCodecList(info, o);
            } else if (id == kContentDescription) {
                readContentDescription(info, o);
            } else if (id == kExtendedContentDescription) {
                readExtendedContentDescription(info, o);
            } else if (o.isGuid(24, kAudioMedia) && !audioSeen) {
                audioSeen = true;
                if (!videoSeen) {
                    setFormatName(info, "WMA");
                    info->formatCode = kFormatWma;
                }
                uint16_t tag = 0, channels = 0, bits = 0;
                uint32_t rate = 0, bytesPerSecond = 0;
                if (o.u16le(78, tag)) info->audioCodecId = audioCodecIdOf(tag);
                if (o.u16le(80, channels)) info->channels = channels;
                if (o.u32le(82, rate)) info->sampleRate = rate;
                if (o.u32le(86, bytesPerSecond))
                    audioBitrate = uint32_t(uint64_t(bytesPerSecond) * 8 / 1000);
                if (o.u16le(92, bits)) info->bitsPerSample = bits;
            } else if (o.isGuid(24, kVideoMedia) && !videoSeen) {
                videoSeen = true;
                setFormatName(info, "WMV");
                info->formatCode = kFormatWmv;
                // The width and height are at 78 and 82, and the FourCC is at 105.
                o.u32le(78, info->width);
                o.u32le(82, info->height);
                char fourcc[5];
                if (o.fourcc(105, fourcc)) info->videoCodecId = videoCodecIdOf(fourcc);
            }
        }
        // Every object, wanted or not, is stepped over by its declared size.
        pos += size;
    }
    // Audio-only files take the stream's byte rate in place of the file's maximum bitrate; 16,000
    // bytes per second gives 128 kbps.
    if (audioSeen && !videoSeen) info->bitrate = audioBitrate;
    return kParseOk;
}

}  // namespace

int ParseAsf(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseAsf(info, file, start); });
}

// Accepted only when an audio stream was found and no video stream came before it, which leaves
// the name WMA. A file with no stream keeps "UNKNOWN" and is refused.
int ParseWma(MediaInfo* info, MediaFile* file, int64_t start) {
    int code = ParseAsf(info, file, start);
    if (code != kParseOk) return code;
    return info->formatName == "WMA" ? kParseOk : kParseNotThisFormat;
}

// Accepted only when a video stream was found; any video stream sets the name to WMV.
int ParseWmv(MediaInfo* info, MediaFile* file, int64_t start) {
    int code = ParseAsf(info, file, start);
    if (code != kParseOk) return code;
    return info->formatName == "WMV" ? kParseOk : kParseNotThisFormat;
}

}  // namespace velloran::media
