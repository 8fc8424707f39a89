// Reading one 12-byte TIFF IFD entry (tag, type, count, value field) by the
// kind of value the caller wants. The IFD is held in a block read from the
// file; values that the entry's offset places outside that block are, with
// one exception (the sample sizes), not read.
#pragma once

#include "media/byte_reader.h"
#include "media/media_file.h"
#include "media/media_info.h"

#include <cstdint>
#include <string>

namespace velloran::media::tiff {

enum ValueType : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
};

// Bytes of one value of the type; 0 for type 0 and types above 12.
uint32_t valueSize(uint16_t type);

// An IFD held in memory: `block` was read at `blockOffset` bytes after the
// TIFF header, which itself starts at `headerPos` in the file.
struct Ifd {
    ByteReader block;
    uint64_t blockOffset = 0;
    uint64_t headerPos = 0;
    bool bigEndian = false;
};

struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;   // the raw value field (an offset when not inline)
    size_t fieldPos = 0;  // where the value field sits in the block
};

// The i-th entry of the IFD; false when it does not lie in the block.
bool entryAt(const Ifd& ifd, uint32_t index, Entry& out);
// True when the whole value (count x size) fits the 4-byte value field.
bool isInline(const Entry& e);

// BYTE/SBYTE: the first inline byte. SHORT: the inline value, the sum of the
// two inline values when count >= 2, or the sum of the values found in the
// block. LONG: the inline value or the first value at the offset. SLONG: the
// inline value. Anything else 0.
int64_t readInteger(const Ifd& ifd, const Entry& e);

// The sum of all values (sample sizes): as readInteger, but values outside
// the block are read from the file. A short read gives -2.
int64_t readSum(const Ifd& ifd, const Entry& e, MediaFile& file);

// Text in the block, or inline in the value field when it has 4 bytes or
// less; cut at the first NUL and made valid UTF-8. False when out of reach.
bool readText(const Ifd& ifd, const Entry& e, std::string& out);

bool readRational(const Ifd& ifd, const Entry& e, Rational& out);
bool readSignedRational(const Ifd& ifd, const Entry& e, SignedRational& out);

// The most sample sizes read from the file for one entry: real pictures have
// a handful of samples per pixel, and each EXIF block of a JPEG may ask again.
constexpr uint32_t kMaxSummedValues = 1024;

}  // namespace velloran::media::tiff
