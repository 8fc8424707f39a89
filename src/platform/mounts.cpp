/*
 * Reads /proc/self/mounts whole and splits it into lines. The first three whitespace-separated
 * fields of each line become an entry, and source and mount point have their octal escapes
 * decoded. The type is kept as written.
 */
#include "platform/mounts.h"

#include <fstream>
#include <sstream>

namespace velloran::platform {

namespace {

// The table writes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" gives 32, a space.
        if (field[i] == '\\' && field.size() - i >= 4) {
            bool octal = true;
            int value = 0;
            for (size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                if (c < '0' || c > '7') octal = false;
                value = value * 8 + (c - '0');
            }
            // A value of 256 or more, such as "\777" (511), is kept as literal text.
            if (octal && value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::vector<MountEntry> parseMountTable(const std::string& text) {
    std::vector<MountEntry> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountEntry e;
        // A line with fewer than three fields is skipped.
        if (!(fields >> e.source >> e.mountPoint >> e.type)) continue;
        e.source = unescape(e.source);
        e.mountPoint = unescape(e.mountPoint);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<MountEntry> mountTable() {
    std::ifstream in("/proc/self/mounts");
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return parseMountTable(text.str());
}

}  // namespace velloran::platform
