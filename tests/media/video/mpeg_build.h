// MPEG program and transport stream pieces built in code.
#pragma once

#include "media/image/bytes.h"

#include <optional>

namespace velloran::media::fixture {

inline std::string startCode(uint8_t id) {
    return std::string("\0\0\x01", 3) + char(id);
}

// An MPEG-2 pack header (14 bytes, no stuffing) or an MPEG-1 one (12 bytes).
inline std::string packHeader(bool mpeg2 = true) {
    return mpeg2 ? startCode(0xBA) + bytes({0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8})
                 : startCode(0xBA) + bytes({0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x91});
}

inline std::string ptsBytes(uint64_t pts) {
    return bytes({uint8_t(0x21 | ((pts >> 29) & 0x0E)), uint8_t(pts >> 22),
                  uint8_t(((pts >> 14) & 0xFE) | 1), uint8_t(pts >> 7),
                  uint8_t(((pts << 1) & 0xFE) | 1)});
}

// An MPEG-2 PES packet, with a presentation time stamp when given.
inline std::string pes(uint8_t id, std::string_view payload, std::optional<uint64_t> pts = {}) {
    const std::string header = pts ? bytes({0x81, 0x80, 5}) + ptsBytes(*pts) : bytes({0x81, 0, 0});
    return startCode(id) + be16(uint16_t(header.size() + payload.size())) + header +
           std::string(payload);
}

// Sequence header: size, aspect code, frame-rate code, bit rate in 400 bit/s units.
inline std::string sequenceHeader(uint16_t w, uint16_t h, uint8_t aspect, uint8_t rateCode,
                                  uint32_t rate400) {
    return startCode(0xB3) +
           bytes({uint8_t(w >> 4), uint8_t(((w & 0xF) << 4) | (h >> 8)), uint8_t(h),
                  uint8_t((aspect << 4) | rateCode), uint8_t(rate400 >> 10), uint8_t(rate400 >> 2),
                  uint8_t(((rate400 & 3) << 6) | 0x20), 0});
}
// `rateExtension`: the frame rate extension's n (bits 6-5) and d (bits 4-0).
inline std::string sequenceExtension(uint8_t rateExtension = 0) {
    return startCode(0xB5) + bytes({0x14, 0x8A, 0x00, 0x01, 0x00, rateExtension});
}
inline std::string gop(int hours, int minutes, int seconds, int pictures) {
    return startCode(0xB8) + bytes({uint8_t((hours << 2) | (minutes >> 4)),
                                    uint8_t(((minutes & 0xF) << 4) | 0x08 | (seconds >> 3)),
                                    uint8_t(((seconds & 7) << 5) | (pictures >> 1)),
                                    uint8_t(((pictures & 1) << 7) | 0x40)});
}
inline std::string picture() {
    return startCode(0x00) + bytes({0, 0x0F, 0xFF, 0xF8});
}

// A DVD private stream 1 payload: sub-stream id, frame count, first access
// unit pointer, then the stream's own header bytes and data.
inline std::string privatePayload(uint8_t sub, std::string_view rest) {
    return bytes({sub, 1, 0, 4}) + std::string(rest);
}

// A 188-byte transport packet carrying `payload` (padded with an adaptation
// field of stuffing when short), with its continuity counter.
inline std::string tsPacket(uint16_t pid, std::string_view payload, bool unitStart,
                            uint8_t continuity = 0) {
    std::string p = bytes({0x47, uint8_t((unitStart ? 0x40 : 0) | (pid >> 8)), uint8_t(pid)});
    const size_t room = 184;
    if (payload.size() >= room)
        return p + char(0x10 | (continuity & 0xF)) + std::string(payload.substr(0, room));
    const size_t stuffing = room - payload.size();
    p += char(0x30 | (continuity & 0xF));
    p += char(stuffing - 1);
    if (stuffing > 1) p += char(0) + std::string(stuffing - 2, char(0xFF));
    return p + std::string(payload);
}

// A PES packet cut into transport packets of one PID; `continuity` counts on.
inline std::string tsPackets(uint16_t pid, std::string_view pesPacket, uint8_t& continuity) {
    std::string out;
    for (size_t at = 0; at < pesPacket.size(); at += 184)
        out += tsPacket(pid, pesPacket.substr(at, 184), at == 0, continuity++);
    return out;
}

}  // namespace velloran::media::fixture
