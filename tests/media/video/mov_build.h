// QuickTime/MP4 files built in code.
#pragma once

#include "media/image/bytes.h"

#include <utility>
#include <vector>

namespace velloran::media::fixture {

using namespace std::string_literals;

// An atom is a big-endian size that counts its own 8-byte header, then the four-character type and
// the body.
inline std::string atom(std::string_view type, std::string_view body) {
    return be32(uint32_t(body.size() + 8)) + std::string(type) + std::string(body);
}
inline std::string mvhd(uint32_t scale, uint32_t duration) {
    // Version 0: 4 bytes of version and flags and two 4-byte times, then the time scale and the
    // 32-bit duration.
    return atom("mvhd", zeros(12) + be32(scale) + be32(duration) + zeros(80));
}
inline std::string mvhd64(uint32_t scale, uint64_t duration) {
    // Version 1: the version byte, 3 flag bytes and two 8-byte times (19 zeros after the 1), then
    // the scale and a 64-bit duration.
    return atom("mvhd", "\x01"s + zeros(19) + be32(scale) + be64(duration) + zeros(80));
}
inline std::string videoEntry(std::string_view format, uint16_t w, uint16_t h) {
    // A visual sample entry of 86 bytes, with the width and height 32 bytes in.
    return be32(86) + std::string(format) + zeros(24) + be16(w) + be16(h) + zeros(50);
}
inline std::string soundEntry(std::string_view format, uint16_t channels, uint16_t bits,
                              uint16_t rate) {
    // A sound entry of 36 bytes; the rate is the whole part of a 16.16 fixed-point value, so it
    // can be at most 65,535.
    return be32(36) + std::string(format) + zeros(16) + be16(channels) + be16(bits) + zeros(4) +
           be16(rate) + zeros(2);
}
inline std::string stsd(const std::string& entry) {
    return atom("stsd", zeros(4) + be32(1) + entry);
}
inline std::string stts(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    std::string body = zeros(4) + be32(uint32_t(entries.size()));
    for (auto [count, delta] : entries) body += be32(count) + be32(delta);
    return atom("stts", body);
}
inline std::string track(bool video, const std::string& sampleTables) {
    const std::string header = video ? atom("vmhd", zeros(12)) : atom("smhd", zeros(8));
    return atom("trak", atom("tkhd", zeros(84)) +
                            atom("mdia", atom("mdhd", zeros(24)) + atom("hdlr", zeros(25)) +
                                             atom("minf", header + atom("stbl", sampleTables))));
}
// One video track of `frames` samples of 24 time units each, plus one sound track. With the
// defaults, 2250 x 24 = 54,000 units, matching a duration of 54,000.
inline std::string movie(uint32_t scale, uint32_t duration, std::string_view format = "mp4v",
                         uint32_t frames = 2250) {
    return atom("moov", mvhd(scale, duration) +
                            track(true, stsd(videoEntry(format, 640, 480)) + stts({{frames, 24}}) +
                                            atom("stsz", zeros(12))) +
                            track(false, stsd(soundEntry("mp4a", 2, 16, 44100))));
}
inline const std::string kFtyp = atom("ftyp", "isom"s + zeros(4) + "isommp41");

}  // namespace velloran::media::fixture
