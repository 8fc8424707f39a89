// Bounds-checked reads over a byte span. Every read says whether it
// succeeded; a failed read leaves the output untouched (callers never see a
// silent zero). Bounds are checked by subtraction, so a crafted offset or
// length cannot overflow the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velloran::media {

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

// A GUID written in the usual textual form, stored in the ASF/Windows byte
// order (the first three groups little-endian).
constexpr Guid makeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d) {
    Guid g;
    g.bytes[0] = uint8_t(a);
    g.bytes[1] = uint8_t(a >> 8);
    g.bytes[2] = uint8_t(a >> 16);
    g.bytes[3] = uint8_t(a >> 24);
    g.bytes[4] = uint8_t(b);
    g.bytes[5] = uint8_t(b >> 8);
    g.bytes[6] = uint8_t(c);
    g.bytes[7] = uint8_t(c >> 8);
    for (int i = 0; i < 8; ++i) g.bytes[8 + i] = uint8_t(d >> (56 - 8 * i));
    return g;
}

class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    explicit ByteReader(std::string_view s)
        : data_(reinterpret_cast<const uint8_t*>(s.data())), size_(s.size()) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

    // True when `n` bytes are available at `off`.
    bool has(size_t off, size_t n) const { return off <= size_ && size_ - off >= n; }
    // Bytes available from `off` (0 past the end).
    size_t remaining(size_t off) const { return off <= size_ ? size_ - off : 0; }

    bool u8(size_t off, uint8_t& v) const {
        if (!has(off, 1)) return false;
        v = data_[off];
        return true;
    }
    bool u16le(size_t off, uint16_t& v) const { return uintLe(off, 2, v); }
    bool u16be(size_t off, uint16_t& v) const { return uintBe(off, 2, v); }
    bool u24be(size_t off, uint32_t& v) const { return uintBe(off, 3, v); }
    bool u32le(size_t off, uint32_t& v) const { return uintLe(off, 4, v); }
    bool u32be(size_t off, uint32_t& v) const { return uintBe(off, 4, v); }
    bool u64le(size_t off, uint64_t& v) const { return uintLe(off, 8, v); }
    bool u64be(size_t off, uint64_t& v) const { return uintBe(off, 8, v); }
    // u16/u32 in the byte order the caller chose (RIFF versus RIFX).
    bool u16(size_t off, bool bigEndian, uint16_t& v) const {
        return bigEndian ? u16be(off, v) : u16le(off, v);
    }
    bool u32(size_t off, bool bigEndian, uint32_t& v) const {
        return bigEndian ? u32be(off, v) : u32le(off, v);
    }

    // Four bytes of 7 bits each, most significant first (ID3v2 sizes). The
    // top bit of each byte is ignored, as readers of such tags do.
    bool synchsafe32(size_t off, uint32_t& v) const {
        if (!has(off, 4)) return false;
        v = (uint32_t(data_[off] & 0x7F) << 21) | (uint32_t(data_[off + 1] & 0x7F) << 14) |
            (uint32_t(data_[off + 2] & 0x7F) << 7) | uint32_t(data_[off + 3] & 0x7F);
        return true;
    }

    // True when the bytes at `off` equal `text` (e.g. a FourCC "RIFF").
    bool matches(size_t off, std::string_view text) const {
        return has(off, text.size()) && std::memcmp(data_ + off, text.data(), text.size()) == 0;
    }
    bool fourcc(size_t off, char (&out)[5]) const {
        if (!has(off, 4)) return false;
        std::memcpy(out, data_ + off, 4);
        out[4] = 0;
        return true;
    }
    bool guid(size_t off, Guid& g) const {
        if (!has(off, 16)) return false;
        std::memcpy(g.bytes, data_ + off, 16);
        return true;
    }
    bool isGuid(size_t off, const Guid& g) const {
        return has(off, 16) && std::memcmp(data_ + off, g.bytes, 16) == 0;
    }
    // A view of `n` bytes at `off`.
    bool bytes(size_t off, size_t n, std::string_view& out) const {
        if (!has(off, n)) return false;
        out = std::string_view(reinterpret_cast<const char*>(data_ + off), n);
        return true;
    }
    // A sub-reader of at most `n` bytes at `off` (clamped to what exists).
    ByteReader sub(size_t off, size_t n) const {
        size_t avail = remaining(off);
        return ByteReader(avail ? data_ + off : nullptr, n < avail ? n : avail);
    }
    // Index of the first `needle` at or after `from`, or npos. The searches
    // below run through libc's memchr, so a large block costs a vector scan
    // rather than work per byte. This one looks for the needle's last byte
    // (of a start code "\0\0\x01", the rare one) and compares the bytes
    // before it.
    size_t find(std::string_view needle, size_t from = 0) const {
        if (needle.empty() || !has(from, needle.size())) return npos;
        const size_t before = needle.size() - 1;
        const unsigned char last = static_cast<unsigned char>(needle.back());
        for (size_t end = from + before; end < size_;) {
            const void* hit = std::memchr(data_ + end, last, size_ - end);
            if (!hit) return npos;
            end = size_t(static_cast<const uint8_t*>(hit) - data_);
            if (std::memcmp(data_ + end - before, needle.data(), before) == 0) return end - before;
            ++end;
        }
        return npos;
    }
    // Index of the first byte at or after `from` that is one of `set`, or
    // npos. Each later byte is only looked for before the earliest hit so
    // far, so the whole search reads every byte at most once per entry.
    size_t findFirstOf(std::string_view set, size_t from = 0) const {
        if (from >= size_) return npos;
        size_t end = size_;
        for (char c : set) {
            const void* hit = std::memchr(data_ + from, static_cast<unsigned char>(c), end - from);
            if (hit) end = size_t(static_cast<const uint8_t*>(hit) - data_);
        }
        return end < size_ ? end : npos;
    }
    static constexpr size_t npos = static_cast<size_t>(-1);

  private:
    template <typename T>
    bool uintLe(size_t off, size_t n, T& v) const {
        if (!has(off, n)) return false;
        T r = 0;
        for (size_t i = n; i-- > 0;) r = T(r << 8) | T(data_[off + i]);
        v = r;
        return true;
    }
    template <typename T>
    bool uintBe(size_t off, size_t n, T& v) const {
        if (!has(off, n)) return false;
        T r = 0;
        for (size_t i = 0; i < n; ++i) r = T(r << 8) | T(data_[off + i]);
        v = r;
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace velloran::media
