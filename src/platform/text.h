// Text helpers: every core string is UTF-8 in a std::string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velloran::platform {

// UTF-16 (host order code units) to UTF-8. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// UTF-16 from raw bytes in little- or big-endian order; an odd last byte is dropped.
std::string utf16BytesToUtf8(std::string_view bytes, bool bigEndian);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// Latin-1 (ISO-8859-1) bytes to UTF-8.
std::string latin1ToUtf8(std::string_view text);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);
// Valid UTF-8 kept as it is; otherwise every byte that is not part of a
// well-formed sequence is read as Latin-1. Never returns invalid UTF-8.
std::string toValidUtf8(std::string_view text);
// Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
std::string cutUtf8(std::string_view text, size_t maxBytes);
// The first `maxCharacters` characters (code points) of valid UTF-8 text: a
// limit the user counts in letters, whatever their encoded size.
std::string cutUtf8Characters(std::string_view text, size_t maxCharacters);

// Lower-casing as the program uses it: ASCII letters always; other letters of
// Latin-1 and the common Unicode blocks are lowered as well (UTF-8 in and out).
std::string toLower(std::string_view text);
std::string toLowerAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters

// Joins a folder and a name with exactly one separator ("/" + "x" gives "/x").
std::string joinPath(std::string_view folder, std::string_view name);
// The folder with one trailing separator ("/a" and "/a/" give "/a/").
std::string withTrailingSeparator(std::string_view folder);

// Percent-escapes control bytes, '%' and every byte of `alsoEscape` ("%0A"),
// so that any text fits on one line of a store file; percentUnescape undoes it
// (a '%' not followed by two hex digits stands for itself).
std::string percentEscape(std::string_view text, std::string_view alsoEscape = {});
std::string percentUnescape(std::string_view text);

constexpr char kPathSeparator = '/';

}  // namespace velloran::platform
