// Ogg Vorbis: the identification and comment headers of the first two pages,
// the length from the granule position of the last page.
#include "media/audio/ogg.h"

#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velloran::media {

namespace {

// The first load of the stream takes at most this many bytes; the first page header and its first
// packet are read from it.
constexpr size_t kWindow = 2048;
// The fixed part of an Ogg page header: byte 5 holds the flags, bytes 6 to 13 the granule position
// and byte 26 the segment count, followed by that many lacing values.
constexpr size_t kPageHeader = 27;
// A lacing value of 255 means the packet goes on into the next segment; as the largest segment
// count it also sizes the header buffers, so 27 + 255 bytes hold any page header.
constexpr size_t kMaxLacing = 255;
constexpr size_t kTailBlock = 1024;

// Maps a Vorbis comment name to the MediaInfo text it fills.
struct VorbisField {
    const char* name;
    size_t minLength;  // the whole comment, name and '=' included
    // Member pointer into MediaInfo where the value goes.
    MediaText MediaInfo::*field;
};
// Each minLength is the name length plus two, so a comment needs at least one value byte:
// "ARTIST=" alone (7 bytes) is below 8 and skipped.
const VorbisField kFields[] = {
    {"ARTIST", 8, &MediaInfo::artist},
    {"ALBUM", 7, &MediaInfo::album},
    {"GENRE", 7, &MediaInfo::genre},
    {"TITLE", 7, &MediaInfo::title},
};

// Packet type 3 is the comment header; after the type byte and six letters, offset 7 holds the
// vendor length, and vendorLength + 15 skips the vendor string and the four-byte comment count to
// land on the first comment's length.
void readComments(MediaInfo* info, const ByteReader& packet) {
    uint8_t type = 0;
    if (!packet.u8(0, type) || type != 3) return;
    uint32_t vendorLength = 0;
    if (!packet.u32le(7, vendorLength)) return;
    const uint64_t end = packet.size();
    uint64_t pos = uint64_t(vendorLength) + 15;
    while (pos + 4 < end) {
        uint32_t length = 0;
        // Each comment is a four-byte little-endian length and its text; pos grows by length + 4,
        // in 64 bits, so a length running past the packet ends the loop at the next check.
        packet.u32le(size_t(pos), length);
        const size_t text = size_t(pos) + 4;
        for (const VorbisField& f : kFields) {
            size_t nameLength = std::strlen(f.name);
            if (length < f.minLength) continue;
            std::string_view name;
            if (!packet.bytes(text, nameLength + 1, name)) continue;
            // Names match without regard to case and must be followed by '='; a later comment of
            // the same name is passed to setMediaText again.
            if (name[nameLength] != '=' ||
                !platform::equalsIgnoreCase(name.substr(0, nameLength), f.name))
                continue;
            // The value is the length - nameLength - 1 bytes after the '='.
            ByteReader value = packet.sub(text + nameLength + 1, length - nameLength - 1);
            std::string_view bytes;
            value.bytes(0, value.size(), bytes);
            setMediaText(info->*f.field, bytes);
            break;
        }
        pos += uint64_t(length) + 4;
    }
}

// The packet that starts with the first segment of the page at `page`, read
// across segments and continued pages, cut at kOggMaxCommentBytes. False when
// no page starts there.
bool readFirstPacket(MediaFile& file, uint64_t page, std::string& packet) {
    // Cleared first, so the packet holds only what this call reads.
    packet.clear();
    uint8_t header[kPageHeader + kMaxLacing];
    for (int pages = 0; pages < kOggMaxCommentPages; ++pages) {
        size_t got = file.readAt(page, header, sizeof header);
        ByteReader h(header, got);
        uint8_t segments = 0, flags = 0;
        // A page that is missing or cut short gives false only on the first page; after that the
        // packet gathered so far is kept.
        if (got < kPageHeader || !h.matches(0, "OggS") || !h.u8(26, segments) ||
            got < kPageHeader + segments) {
            return pages > 0;
        }
        // Flag bit 0 marks a page that continues a packet from the page before.
        h.u8(5, flags);
        // A packet goes on only on a page that says it continues one.
        if (pages > 0 && (flags & 1) == 0) return true;
        uint64_t pageData = 0, take = 0;
        bool ended = false;
        // pageData sums every lacing value to find where the next page starts; take stops after
        // the first value below 255, which ends the packet: lacing 255, 255, 40, 10 gives take 550
        // and pageData 560.
        for (size_t s = 0; s < segments; ++s) {
            uint8_t lacing = header[kPageHeader + s];
            pageData += lacing;
            if (!ended) {
                take += lacing;
                ended = lacing < kMaxLacing;
            }
        }
        const uint64_t data = page + kPageHeader + segments;
        const size_t want = size_t(std::min<uint64_t>(take, kOggMaxCommentBytes - packet.size()));
        const size_t old = packet.size();
        packet.resize(old + want);
        const size_t read = want ? file.readAt(data, packet.data() + old, want) : 0;
        // Shrunk to what was actually read, so a short read leaves no zero bytes in the packet.
        packet.resize(old + read);
        if (ended || read < want || packet.size() >= kOggMaxCommentBytes) return true;
        // The next page starts right after this page's body.
        page = data + pageData;
    }
    return true;
}

}  // namespace

// Needs sampleRate set beforehand for the length; files shorter than kOggTailSearch are left
// without one.
void ParseOggDuration(MediaInfo* info, MediaFile* file) {
    if (!info || !file) return;
    uint64_t fileSize = 0;
    if (!file->size(fileSize) || fileSize < kOggTailSearch) return;

    // The first page that starts in the tail.
    uint64_t page = 0;
    bool found = false;
    uint8_t block[kTailBlock];
    for (uint64_t pos = fileSize - kOggTailSearch; pos < fileSize && !found;) {
        size_t got = file->readAt(pos, block, kTailBlock);
        if (got < 4) return;
        size_t at = ByteReader(block, got).find("OggS");
        if (at != ByteReader::npos) {
            page = pos + at;
            found = true;
        } else {
            // Moving on by three bytes less than were read lets a signature split over two blocks
            // be found; got is at least 4, so pos always grows.
            pos += got - 3;  // a signature may straddle two blocks
        }
    }
    if (!found) return;

    uint8_t header[kPageHeader + kMaxLacing];
    // From the first page found in the tail, pages are walked by their lengths; the one whose end
    // reaches the file size is taken as the last.
    for (int pages = 0; pages < kOggMaxTailPages; ++pages) {
        size_t got = file->readAt(page, header, sizeof header);
        ByteReader h(header, got);
        uint8_t segments = 0;
        if (got < kPageHeader || !h.matches(0, "OggS") || !h.u8(26, segments) ||
            got < kPageHeader + segments)
            return;
        uint64_t length = kPageHeader + segments;
        for (size_t s = 0; s < segments; ++s) length += header[kPageHeader + s];
        if (page + length >= fileSize) {
            uint64_t granule = 0;
            // The granule position divided by the sample rate gives seconds: 441,000,000 at 44100
            // Hz is 10,000 s.
            h.u64le(6, granule);
            if (info->sampleRate != 0) {
                uint64_t seconds = granule / info->sampleRate;
                if (seconds <= INT32_MAX) info->lengthSeconds = int32_t(seconds);
            }
            // The bitrate is recomputed in kbit/s from the whole file: 4,000,000 bytes over 200 s
            // gives 160.
            if (info->lengthSeconds > 0)
                info->bitrate = uint32_t(fileSize * 8 / uint64_t(info->lengthSeconds) / 1000);
            return;
        }
        page += length;
    }
}

namespace {

int parseOgg(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';

    FileWindow window(*file, kWindow);
    size_t got = window.load(startPos, kWindow);
    // Set before the checks, so every refusal leaves the name UNKNOWN.
    setFormatName(info, "UNKNOWN");
    if (got <= kPageHeader) return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    ByteReader buf = window.bytes();
    if (!buf.matches(0, "OggS")) return kParseNotThisFormat;
    info->signatureFound = 'Y';

    uint8_t segments = 0, n = 0;
    buf.u8(26, segments);
    // Byte 27, the first lacing value, is taken as the size of the first packet, the
    // identification header.
    buf.u8(27, n);
    // When the loaded bytes end within the first packet, a reload of n + 56 bytes must succeed in
    // full or the file counts as unreadable.
    if (size_t(n) + 28 >= got) {
        if (window.load(startPos, size_t(n) + 56) < size_t(n) + 56) return kParseReadError;
        buf = window.bytes();
    }
    const size_t packet = kPageHeader + segments;
    uint8_t packetType = 0;
    // Type 1 with at least 30 bytes is the identification header: channels at 11, sample rate at
    // 12 and the nominal bitrate at 20, stored in kbit/s (128000 gives 128) until ParseOggDuration
    // replaces it.
    if (buf.u8(packet, packetType) && packetType == 1 && n >= 30) {
        uint8_t channels = 0;
        uint32_t rate = 0, nominal = 0;
        if (buf.u8(packet + 11, channels)) info->channels = channels;
        if (buf.u32le(packet + 12, rate)) info->sampleRate = rate;
        if (buf.u32le(packet + 20, nominal)) info->bitrate = nominal / 1000;
    }
    setFormatName(info, "OGG");
    info->containerId = kContainerOgg;
    info->audioCodecId = 17;
    info->formatCode = kFormatOgg;

    // The second page follows the first packet, which fills the first page.
    // Its first packet, the comment header, may go on over further segments
    // and pages (long tags, embedded pictures).
    const size_t second = packet + n;
    std::string comments;
    // No page at the expected offset makes the file unusable, though it is already named OGG.
    if (!readFirstPacket(*file, startPos + second, comments)) return kParseUnusable;
    readComments(info, ByteReader(std::string_view(comments)));

    info->bitsPerSample = 16;
    // Runs last, as it needs the sample rate read above.
    ParseOggDuration(info, file);
    return kParseOk;
}

}  // namespace

int ParseOgg(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseOgg(info, file, start); });
}

}  // namespace velloran::media
