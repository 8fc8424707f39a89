// The server's friendly name and its file "ServerName.change" (UTF-8, no
// byte-order mark, no line end, no terminator), which the server reads when
// it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velloran::shell {

// Names are shorter than this many characters (UTF-16 code units, as the
// name field counts them).
inline constexpr size_t kServerNameLimit = 64;
// At most this many bytes of the file are read.
inline constexpr size_t kServerNameFileReadSize = 200;

// Not empty, fewer than 64 characters, no leading space, and none of line
// feed, '*', '.', '/', ':', '<', '>', '?', '|'. Backslash and quotation mark
// are allowed.
bool isValidServerName(std::string_view name);

// The name held by the file: its first 200 bytes at most, up to the first
// NUL, as UTF-8 (invalid bytes are read as Latin-1). nullopt when the file
// cannot be read.
std::optional<std::string> readServerNameFile(const std::string& path);

// Replaces the file with the name's bytes; a crash leaves the old or the
// new name, never a torn file.
bool writeServerNameFile(const std::string& path, std::string_view name);

// The page's activation: the file's name, or (when the file is missing) the
// default, which is written into a new file.
std::string readOrCreateServerNameFile(const std::string& path, std::string_view defaultName);

}  // namespace velloran::shell
