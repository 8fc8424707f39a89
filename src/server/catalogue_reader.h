// Reads the published catalogue the way the server is expected to: only while
// holding "DBSYNICMUTEX", so it never sees a half-published file.
#pragma once

#include <string>

namespace velloran::server {

// "catalogue: audio 3, image 0, ..." (tables in name order), or a line that
// says why the catalogue could not be read.
std::string readCatalogueSummary(const std::string& path);

}  // namespace velloran::server
