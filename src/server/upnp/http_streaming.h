// Serving the files of the catalogue over HTTP: GET and HEAD of
// "/media/<key>.<extension>", where the key names a row of the catalogue (no
// path ever appears in an address, so nothing else can be asked for), with
// byte ranges, the DLNA headers and a report of every transfer.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <optional>
#include <string>

#include "server/network_reports.h"
#include "server/upnp/server_content.h"

namespace velloran::server {

inline constexpr char kMediaPath[] = "/media";

// The address path of an item's file.
std::string mediaPathOf(uint64_t key, const std::string& filename);

// One "Range: bytes=..." request against a file of `size` bytes.
struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;  // inclusive
};
enum class RangeCheck { None, Satisfiable, Unsatisfiable };
RangeCheck parseRange(const std::string& header, uint64_t size, ByteRange& range);

struct StreamingContext {
    ServerContent* content = nullptr;
    NetworkReports* reports = nullptr;
};

// The SoupServerCallback for kMediaPath.
void serveMedia(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query,
                gpointer context);

}  // namespace velloran::server
