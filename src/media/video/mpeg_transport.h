// MPEG transport streams: 188-byte packets, or 192-byte ones that carry a
// 4-byte arrival time stamp before each packet (M2TS, as written by Blu-ray
// discs and camcorders). The PES packets of each stream (PID) are spread
// over many transport packets, so their payloads are gathered per stream
// before anything looks for headers in them.
#pragma once

#include "media/byte_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velloran::media {

constexpr size_t kTsPacketSize = 188;
constexpr size_t kM2tsPacketSize = 192;
// Streams followed in one run of packets: a whole broadcast multiplex
// carries a few dozen; packets of further streams are passed over.
constexpr size_t kMaxTransportStreams = 64;
// Bytes gathered of an audio or private stream: a reader wants its first
// frames only. Video streams are let go of by their reader as it goes.
constexpr size_t kMaxGatheredAudio = 1 << 20;

// The packet size (188 or 192) when `block` starts with transport packets:
// the sync byte heads each of the first three packets, or as many as the
// block holds. 0 when it does not.
size_t transportPacketSize(const ByteReader& block);
// The offset of the first whole packet in `block`, which may start inside a
// packet (the sync byte there and one packet further on, where the block
// reaches); ByteReader::npos when there is none.
size_t firstTransportPacket(const ByteReader& block, size_t packetSize);

inline bool isVideoStreamId(uint8_t id) {
    return id >= 0xE0 && id <= 0xEF;
}
inline bool isAudioStreamId(uint8_t id) {
    return id >= 0xC0 && id <= 0xDF;
}

// The presentation time stamp of the MPEG-2 PES header at `at` (start code
// included), when its flag is set and its header data holds it.
bool pesTimeStamp(const ByteReader& b, size_t at, uint64_t& pts);

// One PES stream: the payloads of its PES packets, headers taken off.
struct TransportStream {
    uint16_t pid = 0;
    uint8_t streamId = 0;          // of its first PES packet
    std::string data;              // the elementary stream gathered so far
    bool keep = true;              // false: its payloads are no longer gathered
    bool inPes = false;            // inside a PES packet whose payload is gathered
    int continuity = -1;           // the last packet's counter (-1: none yet)
    std::vector<uint64_t> stamps;  // of the PES packets begun, in file order
    size_t scanned = 0;            // how far a reader has looked into `data`
};

class TransportDemux {
  public:
    // `keepAudio`: gather the payloads of audio streams too (video streams
    // are always gathered until their `keep` is cleared).
    TransportDemux(size_t packetSize, bool keepAudio)
        : packetSize_(packetSize), keepAudio_(keepAudio) {}

    // Takes the whole packets of `block`, which starts at a packet boundary;
    // bytes that carry no sync byte are passed over up to the next packet
    // that does. Returns how many bytes were used: the rest (a packet cut
    // by the block's end) belongs to the next block.
    size_t feed(const ByteReader& block);
    std::vector<TransportStream>& streams() { return streams_; }

  private:
    void packet(const ByteReader& p);  // the 188 bytes from the sync byte
    TransportStream* stream(uint16_t pid, const ByteReader& payload, bool unitStart);

    size_t packetSize_;
    bool keepAudio_;
    std::vector<TransportStream> streams_;
};

}  // namespace velloran::media
