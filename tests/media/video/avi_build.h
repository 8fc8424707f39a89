// AVI files built in code.
#pragma once

#include "media/image/bytes.h"

namespace velloran::media::fixture {

// Builds AVI files as byte strings for the parser tests, with little-endian sizes. aviChunk and
// aviList frame chunks and LIST bodies. The header helpers fill only the fields the tests read, at
// their offsets in the main, stream and format headers, and leave the rest zero. avi puts the
// given headers in an hdrl list, adds a 16-byte movi list and wraps both in a RIFF "AVI " form.
inline std::string aviChunk(std::string_view id, std::string_view body) {
    std::string out = std::string(id) + le32(uint32_t(body.size())) + std::string(body);
    // An odd body gets one pad byte that its size leaves out, so the next chunk starts at an even
    // offset.
    if (body.size() & 1) out += '\0';
    return out;
}
inline std::string aviList(std::string_view type, std::string_view body) {
    return "LIST" + le32(uint32_t(body.size() + 4)) + std::string(type) + std::string(body);
}
inline std::string avih(uint32_t w, uint32_t h) {
    return aviChunk("avih", zeros(32) + le32(w) + le32(h) + zeros(16));
}
inline std::string videoHeader(std::string_view handler, uint32_t scale, uint32_t rate,
                               uint32_t length) {
    return aviChunk("strh", "vids" + std::string(handler) + zeros(12) + le32(scale) + le32(rate) +
                                le32(0) + le32(length) + zeros(20));
}
inline std::string videoFormat(std::string_view compression) {
    return aviChunk("strf", le32(40) + zeros(12) + std::string(compression) + zeros(20));
}
inline std::string audioHeader() {
    return aviChunk("strh", "auds" + zeros(52));
}
inline std::string audioFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    return aviChunk("strf",
                    le16(tag) + le16(channels) + le32(rate) + le32(0) + le16(4) + le16(bits));
}
inline std::string avi(std::string_view headers) {
    const std::string body = "AVI " + aviList("hdrl", headers) + aviList("movi", zeros(16));
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

}  // namespace velloran::media::fixture
