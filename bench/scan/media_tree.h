// The benchmark's media tree generator.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct TreeStats {
    long files = 0;
    long folders = 0;  // album folders
    uint64_t bytes = 0;
};

// Writes `albums` album folders of 100 files each below `root` (200 albums
// make the 20,000-file tree). Deterministic: the same bytes on every run.
TreeStats generateTree(const std::string& root, int albums);

}  // namespace bench
