// A station's title, read from its playlist: the first line that begins with
// "Title" and holds a ")"; the title starts two characters after the first
// ")" (so "Title1=(#1 - 3/500) Jazz Radio" gives "Jazz Radio"), runs to the
// line end and is at most 255 bytes of UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace velloran::shell {

inline constexpr size_t kStationTitleMax = 255;  // bytes
inline constexpr size_t kStationLineMax = 1023;  // bytes read per line

// The title of the playlist text read from `file`; "" when no line holds one.
std::string readStationTitle(FILE* file);
std::string stationTitleOf(std::string_view playlist);

// The title of a station file; nullopt when the file cannot be opened (then
// "fopen error" and the system's reason are printed on standard error).
std::optional<std::string> readStationTitleFile(const std::string& path);

// The file name a station takes after its title: every control character
// below 30 and each of line feed, '*', '.', '/', ':', '<', '>', '?', '|'
// becomes a space, and ".pls" is added. The title is cut (on a character
// boundary) so that the name fits a file name of 255 bytes. "" when the
// title is empty or only blanks: such a title names no station.
std::string stationNameForTitle(std::string_view title);

}  // namespace velloran::shell
