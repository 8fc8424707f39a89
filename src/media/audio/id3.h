// Reading ID3v1 and ID3v2 (2.2, 2.3, 2.4) tags into the record.
#pragma once

#include "media/byte_reader.h"
#include "media/media_file.h"
#include "media/media_info.h"

#include <string>
#include <string_view>

namespace velloran::media {

// The 148 genre names of ID3v1, indexed by the genre byte.
constexpr int kId3GenreCount = 148;
const char* id3GenreName(int index);  // null outside 0..147

// Decodes one ID3v2 text payload (encoding byte first) to UTF-8: 0 Latin-1,
// 1 UTF-16 in the order its byte-order mark gives, 2 UTF-16BE, 3 UTF-8. The
// text ends at the first terminator of its encoding.
std::string ConvertId3Text(std::string_view payload);

// Reads a 128-byte ID3v1 block ("TAG" first) into the record.
void readId3v1(MediaInfo* info, const ByteReader& block);

// Reads a whole ID3v2 tag (header included) into the record. Returns false
// when the header is not a usable ID3v2 header.
bool readId3v2(MediaInfo* info, const ByteReader& tag);

// The same for a tag in a file at `pos`, `total` bytes long (header
// included), read piecewise so that memory stays bounded.
bool readId3v2FromFile(MediaInfo* info, MediaFile& file, uint64_t pos, uint64_t total);

// Size of an ID3v2 tag from its 10-byte header (header and footer included),
// or false when the bytes are not an ID3v2 header.
bool id3v2TotalSize(const ByteReader& header, uint64_t& total);

}  // namespace velloran::media
