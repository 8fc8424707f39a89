// What a player is told about a file beyond the catalogue's row: its size,
// type, play length, bit rate, picture size and the tags in their own letter
// case, read with our parsers when an item is first listed and kept while the
// file stays the same.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "server/content/catalogue_snapshot.h"

namespace velloran::server {

struct ItemDetails {
    bool readable = false;  // a regular file that could be opened
    uint64_t size = 0;
    int64_t modified = 0;  // seconds
    std::string mime;
    std::string dlnaProfile;  // "" when no profile applies
    std::string title, artist, album, genre;
    double seconds = 0;           // 0 when unknown
    uint32_t bytesPerSecond = 0;  // 0 when unknown
    uint32_t width = 0, height = 0;
    uint32_t sampleRate = 0, channels = 0;
};

// The MIME type of a file name by its extension ("application/octet-stream"
// for an unknown one).
std::string mimeTypeOf(const std::string& path);
// The DLNA media format profile of a file of this type and picture size, ""
// when none applies.
std::string dlnaProfileOf(const std::string& mime, uint32_t width, uint32_t height);
// The protocolInfo of a resource served over HTTP.
std::string protocolInfoOf(const std::string& mime, const std::string& profile);

ItemDetails readItemDetails(const std::string& path, MediaKind kind);

// Details per content key, read again when the file's size or time changes.
class DetailsCache {
  public:
    const ItemDetails& get(uint64_t key, const std::string& path, MediaKind kind);

  private:
    static constexpr size_t kMaxEntries = 50000;
    std::map<uint64_t, ItemDetails> entries_;
};

}  // namespace velloran::server
