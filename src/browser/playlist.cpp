#include "browser/playlist.h"

#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace velloran::browser {

namespace {

enum class PlaylistFormat { None, M3u, Pls };

PlaylistFormat formatOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return PlaylistFormat::None;
    const std::string_view ext(path.c_str() + dot);
    if (ext == ".m3u") return PlaylistFormat::M3u;
    if (ext == ".pls") return PlaylistFormat::Pls;
    return PlaylistFormat::None;
}

std::string withForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The text of one line piece that names an entry, or "" when the line is
// skipped (comments, blank lines, one-character lines, .pls lines other than
// FileN=).
std::string entryOfLine(std::string_view line, PlaylistFormat format) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::string_view work = line.substr(start);
    if (work.empty() || work[0] == '#' || work[0] == '\r' || work[0] == '\n') return {};
    while (!work.empty() && (work.back() == '\r' || work.back() == '\n')) work.remove_suffix(1);
    if (work.size() <= 1) return {};
    if (format == PlaylistFormat::Pls) {
        if (work.size() < 4 || !platform::equalsIgnoreCase(work.substr(0, 4), "File")) return {};
        const size_t eq = work.find('=', 4);
        if (eq == std::string_view::npos || eq + 1 == work.size()) return {};
        work = work.substr(eq + 1);
    }
    return std::string(work);
}

}  // namespace

PlaylistTarget ResolvePlaylistEntry(const std::string& entry, const std::string& playlistPath) {
    PlaylistTarget target;
    // The drive of a path does not exist here: rooted entries start at "/".
    if (!entry.empty() && isSeparator(entry[0])) {
        target.path = withForwardSlashes(entry);
    } else if (entry.size() >= 2 && entry[0] == '.' && isSeparator(entry[1])) {
        target.path = withForwardSlashes(entry.substr(1));
    } else if (entry.rfind("http://", 0) == 0) {
        target.path = entry;
        target.streamSource = playlistPath;
    } else if (entry.find_first_of("\\/") == std::string::npos) {
        const size_t slash = playlistPath.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : playlistPath.substr(0, slash + 1);
        target.path = folder + entry;
    } else {
        target.path = withForwardSlashes(entry);
    }
    return target;
}

int ReadPlaylistFile(const std::string& path, const PlaylistRowFn& row) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        std::fprintf(stderr, "%s\n", kPlaylistOpenFailed);
        return -1;
    }
    const PlaylistFormat format = formatOf(path);
    if (format == PlaylistFormat::None) {
        std::fclose(file);
        return 0;
    }
    char buffer[kPlaylistLineBytes + 1];
    int ordinal = 0;
    bool first = true;
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string_view line(buffer);
        // Editors that save playlists as UTF-8 often put a byte-order mark in
        // front of the first line; it is not part of the entry.
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        first = false;
        const std::string text = entryOfLine(line, format);
        if (text.empty()) continue;
        row(ResolvePlaylistEntry(platform::toValidUtf8(text), path), ordinal);
        ++ordinal;
    }
    std::fclose(file);
    return ordinal;
}

}  // namespace velloran::browser
