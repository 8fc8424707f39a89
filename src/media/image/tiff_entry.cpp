/*
 * Decodes TIFF IFD entries from an IFD block held in memory. entryAt takes apart the 12 bytes at 2
 * + 12 × index in the IFD's byte order. The value readers then take the 4-byte value field itself
 * when count × size fits it. Otherwise they treat the field as an offset from the TIFF header and
 * map it into the block through blockPos. Only readSum goes to the file for values outside the
 * block.
 */
#include "media/image/tiff_entry.h"

#include "platform/text.h"

#include <string_view>
#include <vector>

namespace velloran::media::tiff {

namespace {

constexpr size_t kEntryBytes = 12;
constexpr size_t kFieldBytes = 4;

// Position in the block of a value stored `offset` bytes after the header.
bool blockPos(const Ifd& ifd, uint64_t offset, uint64_t bytes, size_t& pos) {
    // An offset before the block, or bytes running past its end, are out of reach. E.g.
    // blockOffset 8, a 2048-byte block, offset 100 and 8 bytes give rel 92; 2048 − 92 ≥ 8, so pos
    // is 92. Testing rel against the size first keeps the subtraction from wrapping.
    if (offset < ifd.blockOffset) return false;
    uint64_t rel = offset - ifd.blockOffset;
    if (rel > ifd.block.size() || ifd.block.size() - rel < bytes) return false;
    pos = size_t(rel);
    return true;
}

uint16_t u16At(const Ifd& ifd, size_t pos, bool& ok) {
    uint16_t v = 0;
    ok = ifd.block.u16(pos, ifd.bigEndian, v);
    return v;
}

uint32_t u32At(const Ifd& ifd, size_t pos, bool& ok) {
    uint32_t v = 0;
    ok = ifd.block.u32(pos, ifd.bigEndian, v);
    return v;
}

// Sum of SHORT values at `pos` in the block (they are known to be there).
int64_t sumShorts(const Ifd& ifd, size_t pos, uint32_t count) {
    int64_t sum = 0;
    bool ok = true;
    // Stops at the first failed read and keeps the values already added.
    for (uint32_t i = 0; i < count && ok; ++i) sum += u16At(ifd, pos + size_t(i) * 2, ok);
    return sum;
}

}  // namespace

uint32_t valueSize(uint16_t type) {
    // Indexed by type; index 0 is unused, and types 5, 10 and 12 take 8 bytes.
    static const uint32_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

bool entryAt(const Ifd& ifd, uint32_t index, Entry& out) {
    // Entry 3 starts at 2 + 3 × 12 = 38, after the two-byte count.
    const size_t pos = 2 + size_t(index) * kEntryBytes;
    if (!ifd.block.has(pos, kEntryBytes)) return false;
    bool ok = true;
    out.tag = u16At(ifd, pos, ok);
    out.type = u16At(ifd, pos + 2, ok);
    out.count = u32At(ifd, pos + 4, ok);
    out.value = u32At(ifd, pos + 8, ok);
    out.fieldPos = pos + 8;
    return ok;
}

bool isInline(const Entry& e) {
    // The 64-bit product keeps a count near 2^32 times 8 from wrapping to a small value.
    return uint64_t(e.count) * valueSize(e.type) <= kFieldBytes;
}

int64_t readInteger(const Ifd& ifd, const Entry& e) {
    bool ok = true;
    switch (e.type) {
        case kByte:
        case kSByte: {
            uint8_t b = 0;
            if (isInline(e) && ifd.block.u8(e.fieldPos, b)) return b;
            return 0;
        }
        case kShort: {
            if (isInline(e)) {
                int64_t v = u16At(ifd, e.fieldPos, ok);
                // Only the first two inline values are added, so count 2 with 8 and 8 gives 16.
                if (e.count >= 2) v += u16At(ifd, e.fieldPos + 2, ok);
                return ok ? v : 0;
            }
            // Not inline: the values that the block holds.
            if (e.value < ifd.blockOffset) return 0;
            uint64_t rel = e.value - ifd.blockOffset;
            if (rel >= ifd.block.size()) return 0;
            // Clamps the count to the values left in the block: rel 2040 in a 2048-byte block
            // allows (2048 − 2040) / 2 = 4.
            uint64_t fit = (ifd.block.size() - rel) / 2;
            return sumShorts(ifd, size_t(rel), uint32_t(fit < e.count ? fit : e.count));
        }
        case kLong: {
            if (isInline(e)) return e.value;
            size_t pos = 0;
            if (!blockPos(ifd, e.value, 4, pos)) return 0;
            uint32_t v = u32At(ifd, pos, ok);
            return ok ? v : 0;
        }
        case kSLong:
            return isInline(e) ? int64_t(int32_t(e.value)) : 0;
        default:
            return 0;
    }
}

int64_t readSum(const Ifd& ifd, const Entry& e, MediaFile& file) {
    if (e.type != kShort || isInline(e)) return readInteger(ifd, e);
    size_t pos = 0;
    if (blockPos(ifd, e.value, uint64_t(e.count) * 2, pos)) return sumShorts(ifd, pos, e.count);
    // Outside the block: read them from the file.
    const uint32_t count = e.count < kMaxSummedValues ? e.count : kMaxSummedValues;
    std::vector<uint8_t> values(size_t(count) * 2);
    if (file.readAt(ifd.headerPos + e.value, values.data(), values.size()) != values.size())
        return -2;
    ByteReader r(values.data(), values.size());
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v = 0;
        r.u16(size_t(i) * 2, ifd.bigEndian, v);
        sum += v;
    }
    return sum;
}

bool readText(const Ifd& ifd, const Entry& e, std::string& out) {
    std::string_view raw;
    // The count includes any terminating NUL, so three characters and a NUL (count 4) stand
    // inline.
    if (e.count <= kFieldBytes) {
        // Short text stands in the value field itself.
        if (!ifd.block.bytes(e.fieldPos, e.count, raw)) return false;
    } else {
        size_t pos = 0;
        if (!blockPos(ifd, e.value, e.count, pos) || !ifd.block.bytes(pos, e.count, raw))
            return false;
    }
    size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    out = platform::toValidUtf8(raw);
    return true;
}

bool readRational(const Ifd& ifd, const Entry& e, Rational& out) {
    size_t pos = 0;
    // Eight bytes never fit the value field, so a rational is always read at its offset; on
    // failure out keeps its old value.
    if (e.type != kRational || !blockPos(ifd, e.value, 8, pos)) return false;
    bool ok = true;
    Rational r;
    r.numerator = u32At(ifd, pos, ok);
    r.denominator = u32At(ifd, pos + 4, ok);
    if (ok) out = r;
    return ok;
}

bool readSignedRational(const Ifd& ifd, const Entry& e, SignedRational& out) {
    size_t pos = 0;
    if (e.type != kSRational || !blockPos(ifd, e.value, 8, pos)) return false;
    bool ok = true;
    SignedRational r;
    r.numerator = int32_t(u32At(ifd, pos, ok));
    r.denominator = int32_t(u32At(ifd, pos + 4, ok));
    if (ok) out = r;
    return ok;
}

}  // namespace velloran::media::tiff
