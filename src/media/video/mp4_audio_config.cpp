#include "media/video/mp4_audio_config.h"

namespace velloran::media {

namespace {

// Where a sound entry's child boxes begin, by its version (+8 of the entry):
// 28 bytes of fields after the size and format, 16 more in version 1, 36
// more in version 2.
constexpr size_t kSoundEntryV0 = 36;
constexpr size_t kSoundEntryV1 = kSoundEntryV0 + 16;
constexpr size_t kSoundEntryV2 = kSoundEntryV0 + 36;

// Channel configurations 1 to 7 of the audio specific configuration.
constexpr int kChannelsOfConfiguration[] = {0, 1, 2, 3, 4, 5, 6, 8};

// A descriptor's tag and length (one to four bytes of seven bits). Moves
// `at` to its body; false when it does not fit in `end`.
bool descriptor(const ByteReader& b, size_t& at, size_t end, uint8_t& tag, size_t& length) {
    if (!b.u8(at++, tag)) return false;
    length = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        if (at >= end || !b.u8(at++, byte)) return false;
        length = (length << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return length <= end - at;
    }
    return false;
}

// The channel configuration of an audio specific configuration.
std::optional<int> configurationChannels(const ByteReader& b, size_t at, size_t length) {
    uint8_t bytes[6] = {};
    for (size_t i = 0; i < sizeof bytes && i < length; ++i) b.u8(at + i, bytes[i]);
    size_t bit = 0;
    auto take = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    if (length < 2) return std::nullopt;
    if (take(5) == 31) take(6);   // an escaped object type
    if (take(4) == 15) take(24);  // an explicit sampling frequency
    if (bit + 4 > length * 8) return std::nullopt;
    uint32_t configuration = take(4);
    if (configuration == 0 || configuration >= std::size(kChannelsOfConfiguration))
        return std::nullopt;
    return kChannelsOfConfiguration[configuration];
}

std::optional<int> esdsChannels(const ByteReader& b, size_t at, size_t end) {
    at += 4;  // version and flags
    uint8_t tag = 0;
    size_t length = 0;
    if (!descriptor(b, at, end, tag, length) || tag != 0x03) return std::nullopt;
    end = at + length;
    uint8_t flags = 0;
    if (!b.u8(at + 2, flags)) return std::nullopt;
    at += 3;                    // ES id and flags
    if (flags & 0x80) at += 2;  // depends on another stream
    if (flags & 0x40) {         // a URL
        uint8_t urlLength = 0;
        if (!b.u8(at, urlLength)) return std::nullopt;
        at += 1 + urlLength;
    }
    if (flags & 0x20) at += 2;  // an OCR stream
    if (at >= end || !descriptor(b, at, end, tag, length) || tag != 0x04) return std::nullopt;
    end = at + length;
    at += 13;  // object type, stream type, buffer size, bit rates
    if (at >= end || !descriptor(b, at, end, tag, length) || tag != 0x05) return std::nullopt;
    return configurationChannels(b, at, length);
}

}  // namespace

std::optional<int> mp4AudioChannels(const ByteReader& entry) {
    uint32_t entrySize = 0;
    uint16_t version = 0;
    if (!entry.u32be(0, entrySize) || !entry.u16be(8 + 8, version)) return std::nullopt;
    size_t end = std::min<size_t>(entrySize, entry.size());
    size_t at = version == 1 ? kSoundEntryV1 : version == 2 ? kSoundEntryV2 : kSoundEntryV0;
    while (at + 8 <= end) {
        uint32_t size = 0;
        entry.u32be(at, size);
        if (size < 8 || size > end - at) return std::nullopt;
        if (entry.matches(at + 4, "esds")) return esdsChannels(entry, at + 8, at + size);
        at += size;
    }
    return std::nullopt;
}

}  // namespace velloran::media
