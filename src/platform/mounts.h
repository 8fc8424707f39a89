// The mount table: every file system mounted now, from /proc/self/mounts.
#pragma once

#include <string>
#include <vector>

namespace velloran::platform {

struct MountEntry {
    std::string source;      // "/dev/sdb1", "tmpfs", ...
    std::string mountPoint;  // with the table's escapes (\040 and so on) decoded
    std::string type;        // "ext4", "vfat", "proc", ...
};

// The entries in the table's order; empty when the table cannot be read.
std::vector<MountEntry> mountTable();
// The same from the text of a table (the tests).
std::vector<MountEntry> parseMountTable(const std::string& text);

}  // namespace velloran::platform
