/*
 * Splits MPEG transport packets into PES streams by PID, after finding the packet size and the
 * first whole packet of a block. TransportDemux::feed steps through a block one packet at a time
 * and hands each to packet. packet reads the header and adaptation field, drops damaged,
 * scrambled, table and repeated packets, and finds or creates the stream through stream. Each
 * stream keeps its continuity counter, whether a PES packet is open, the time stamps of its PES
 * starts and, when kept, its gathered payload.
 */
#include "media/video/mpeg_transport.h"

#include <algorithm>
#include <string_view>

namespace velloran::media {

namespace {

constexpr uint8_t kSync = 0x47;
constexpr uint16_t kFirstStreamPid = 0x10;  // below: the tables of the multiplex
constexpr uint16_t kNullPid = 0x1FFF;
constexpr std::string_view kStartCode("\0\0\x01", 3);

// True only when the byte at `at` exists and is the sync byte.
bool syncAt(const ByteReader& b, size_t at) {
    uint8_t v = 0;
    return b.u8(at, v) && v == kSync;
}

}  // namespace

// Tries kTsPacketSize, then kM2tsPacketSize; syncOffset is where the sync byte sits inside a
// packet. Sync must appear in the first packet and in up to two more the block holds. Returns 0
// when neither size fits.
size_t transportPacketSize(const ByteReader& block) {
    for (size_t size : {kTsPacketSize, kM2tsPacketSize}) {
        const size_t syncOffset = size - kTsPacketSize;
        bool all = syncAt(block, syncOffset);
        for (size_t k = 1; all && k < 3 && block.has(k * size + syncOffset, 1); ++k)
            all = syncAt(block, k * size + syncOffset);
        if (all) return size;
    }
    return 0;
}

size_t firstTransportPacket(const ByteReader& block, size_t packetSize) {
    const size_t syncOffset = packetSize - kTsPacketSize;
    // Tries each start within one packet length while a whole packet fits from it. A start is
    // taken when the sync byte repeats one and two packets on, wherever the block reaches that
    // far.
    for (size_t o = 0; o < packetSize && block.has(o, packetSize); ++o) {
        const size_t at = o + syncOffset;
        if (!syncAt(block, at)) continue;
        if (block.has(at + packetSize, 1) && !syncAt(block, at + packetSize)) continue;
        if (block.has(at + 2 * packetSize, 1) && !syncAt(block, at + 2 * packetSize)) continue;
        return o;
    }
    return ByteReader::npos;
}

// at is the PES start code. Flags are at 7 (0x80: a PTS follows), the header data length is at 8,
// and the PTS fills the 5 bytes from 9. A length of 4 or less cannot hold it.
bool pesTimeStamp(const ByteReader& b, size_t at, uint64_t& pts) {
    uint8_t flags = 0, headerLength = 0;
    if (!b.u8(at + 7, flags) || !b.u8(at + 8, headerLength)) return false;
    if (!(flags & 0x80) || headerLength <= 4) return false;
    uint8_t p[5];
    for (int n = 0; n < 5; ++n)
        if (!b.u8(at + 9 + n, p[n])) return false;
    // The 33 bits come in groups of 3, 8, 7, 8 and 7; each short group is shifted right past its
    // marker bit.
    pts = (uint64_t((p[0] >> 1) & 7) << 30) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] >> 1) << 15) |
          (uint64_t(p[3]) << 7) | uint64_t(p[4] >> 1);
    return true;
}

// Returns the offset where it stopped. Past the last whole packet, fewer than packetSize bytes
// remain.
size_t TransportDemux::feed(const ByteReader& block) {
    const size_t syncOffset = packetSize_ - kTsPacketSize;
    size_t off = 0;
    while (block.remaining(off) >= packetSize_) {
        if (syncAt(block, off + syncOffset)) {
            packet(block.sub(off + syncOffset, kTsPacketSize));
            off += packetSize_;
            continue;
        }
        // Lost sync (a damaged or cut recording): on to the next run of packets.
        const size_t next =
            firstTransportPacket(block.sub(off + 1, block.remaining(off + 1)), packetSize_);
        // With no further packet in sight, at most packetSize - 1 bytes are left unconsumed.
        if (next == ByteReader::npos) return std::max(off + 1, block.size() - (packetSize_ - 1));
        off += 1 + next;
    }
    return off;
}

// A PID keeps its stream once created. Packets before a PID's first PES start are dropped, as are
// new streams beyond kMaxTransportStreams.
TransportStream* TransportDemux::stream(uint16_t pid, const ByteReader& payload, bool unitStart) {
    for (TransportStream& s : streams_)
        if (s.pid == pid) return &s;
    // A stream is known by its first PES packet: video, audio or private
    // stream 1 (AC-3, subtitles, teletext).
    uint8_t id = 0;
    if (!unitStart || !payload.matches(0, kStartCode) || !payload.u8(3, id)) return nullptr;
    const bool audio = isAudioStreamId(id) || id == 0xBD;
    if (!isVideoStreamId(id) && !audio) return nullptr;
    if (streams_.size() >= kMaxTransportStreams) return nullptr;
    TransportStream& s = streams_.emplace_back();
    s.pid = pid;
    s.streamId = id;
    // Video payload is always kept, audio only when keepAudio_ is set; time stamps are gathered
    // either way.
    s.keep = !audio || keepAudio_;
    return &s;
}

void TransportDemux::packet(const ByteReader& p) {
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    if (!p.u8(1, b1) || !p.u8(2, b2) || !p.u8(3, b3)) return;
    if (b1 & 0x80) return;  // the transport error flag: damaged in transit
    const uint16_t pid = uint16_t(((b1 & 0x1F) << 8) | b2);
    // PIDs below kFirstStreamPid carry the tables, and the null PID is padding.
    if (pid < kFirstStreamPid || pid == kNullPid) return;
    if (b3 & 0xC0) return;  // scrambled
    // Adaptation field control: bit 0 means a payload follows, and bit 1 means an adaptation field
    // whose length byte follows the header.
    const uint8_t adaptation = (b3 >> 4) & 3;
    if (!(adaptation & 1)) return;  // no payload
    size_t off = 4;
    if (adaptation & 2) {
        uint8_t length = 0;
        if (!p.u8(4, length)) return;
        off += 1 + size_t(length);
        // An adaptation field that reaches the packet's end leaves no payload.
        if (off >= p.size()) return;
    }
    const ByteReader payload = p.sub(off, p.size() - off);
    const bool unitStart = b1 & 0x40;
    TransportStream* s = stream(pid, payload, unitStart);
    if (!s) return;
    const int continuity = b3 & 0x0F;
    if (continuity == s->continuity) return;  // a packet sent twice
    s->continuity = continuity;

    size_t from = 0;
    if (unitStart) {
        // A new unit start closes the previous PES packet, so payload after a malformed header is
        // not appended.
        s->inPes = false;
        uint8_t id = 0, marker = 0, headerLength = 0;
        if (!payload.matches(0, kStartCode) || !payload.u8(3, id)) return;
        uint64_t pts = 0;
        if (pesTimeStamp(payload, 0, pts)) s->stamps.push_back(pts);
        // Only the MPEG-2 PES header form occurs in transport streams; one
        // cut by the packet's end leaves its payload out.
        if (!payload.u8(6, marker) || (marker & 0xC0) != 0x80 || !payload.u8(8, headerLength))
            return;
        // Example: a header data length of 5 puts the payload at 9 + 5 = 14.
        from = 9 + size_t(headerLength);
        if (from > payload.size()) return;
        s->inPes = true;
    }
    if (!s->inPes || !s->keep) return;
    std::string_view bytes;
    if (!payload.bytes(from, payload.size() - from, bytes)) return;
    // Audio gathers at most kMaxGatheredAudio bytes in all. Each payload is cut to the room left,
    // and to nothing once the limit is reached.
    if (!isVideoStreamId(s->streamId))
        bytes = bytes.substr(0, kMaxGatheredAudio - std::min(kMaxGatheredAudio, s->data.size()));
    s->data.append(bytes);
}

}  // namespace velloran::media
