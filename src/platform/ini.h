// Private-profile (INI) files with the semantics the program relies on:
// sections and keys matched without regard to ASCII letter case, a default
// for a missing file, section or key, text cut to the caller's buffer size
// less one (counted in characters, as the wide-character buffers of the
// original interface count them), integers read from their leading decimal digits. Files are UTF-8;
// a UTF-8 or UTF-16LE byte-order mark is accepted on reading. A write keeps
// every other line (comments included) and replaces the file atomically.
#pragma once

#include <string>
#include <string_view>

namespace velloran::platform {

// GetPrivateProfileString: the value with surrounding blanks trimmed (and one
// pair of surrounding double quotes removed), cut to bufferSize - 1
// characters (a text in German or Japanese keeps as many letters as one in
// English). bufferSize 0 gives "".
std::string iniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultText, size_t bufferSize);

// GetPrivateProfileInt: leading decimal digits of the value ("12abc" is 12,
// "" and "abc" are 0, "-5" is -5); a missing file, section or key gives the
// default.
int iniReadInt(const std::string& path, std::string_view section, std::string_view key,
               int defaultValue);

// WritePrivateProfileString: creates the file, the section and the key as
// needed; replaces an existing value in place. Returns false on failure.
bool iniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace velloran::platform
