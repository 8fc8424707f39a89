// Object ids of the content directory. An id names a container of the media
// tree ("music/genres") or an item in one ("music/all/i<key>"), never a file
// path: a key is a 64-bit hash of the catalogue's value (a file name, a
// genre, a folder), so the same row keeps its id across reloads and a player
// learns nothing about the folders behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velloran::server {

// FNV-1a, 64 bits.
uint64_t contentKey(std::string_view value);
// 16 lower-case hex digits.
std::string keyText(uint64_t key);
// The key of 16 hex digits, or nullopt for anything else.
std::optional<uint64_t> parseKeyText(std::string_view text);

// The id of an item with `key` in `container`.
std::string itemId(const std::string& container, uint64_t key);
// The parent of an id ("0" for the top containers, "-1" for the root).
std::string parentOf(const std::string& id);

}  // namespace velloran::server
