// Building the frames the tag writer manages, in the layout of each ID3v2
// version: 3-character ids and 6-byte headers for 2.2, 4-character ids and
// 10-byte headers (sizes synchsafe in 2.4) for 2.3 and 2.4.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velloran::media::id3 {

enum class Field { Genre, Album, Artist, Title, Comment, Year };
inline constexpr Field kFieldOrder[] = {Field::Genre, Field::Album,   Field::Artist,
                                        Field::Title, Field::Comment, Field::Year};

// The frame a field is written in for a tag version: the year goes to "TYE"
// (2.2), "TYER" (2.3) or "TDRC" (2.4).
std::string_view frameId(Field field, int version);

// The largest frame body a version's size field can hold.
uint64_t maxFrameBody(int version);

// A frame header of the version for `bodySize` bytes with the given format
// flags (the second flag byte; 2.3 and 2.4 only).
std::string frameHeader(int version, std::string_view id, uint64_t bodySize,
                        uint8_t formatFlags = 0);

// A whole frame holding `utf8`: Latin-1 (encoding 0) when it can hold the
// text, else UTF-16 with a byte-order mark (encoding 1). A comment carries
// `language` (three letters) and an empty description. With `unsynchronise`
// (2.4 tags flagged so) the body goes through the unsynchronisation scheme
// and the frame says so. Empty when the body is too large for the version.
std::string makeFrame(int version, Field field, std::string_view utf8,
                      std::string_view language = "eng", bool unsynchronise = false);

// The unsynchronisation scheme: a zero byte after every 0xFF that is followed
// by a byte of 0xE0 or more or by zero, and after a final 0xFF.
std::string unsynchronised(std::string_view bytes);
// Undoes it: every 0xFF 0x00 becomes 0xFF.
std::string resynchronised(std::string_view bytes);

// The size field's value as synchsafe (7 bits per byte).
uint32_t toSynchsafe(uint32_t value);

}  // namespace velloran::media::id3
