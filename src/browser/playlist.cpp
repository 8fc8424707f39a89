#include "browser/playlist.h"

#include "platform/dir.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    if (entry.rfind("http://", 0) == 0) {
        target.path = entry;
        target.streamSource = playlistPath;
        return target;
    }
    // Other URLs and paths of a drive ("C:\Music\a.mp3") name nothing here
    // that a folder of the playlist could stand for: they stay as written.
    const bool url = entry.find("://") != std::string::npos;
    const bool drive =
        entry.size() >= 2 && entry[1] == ':' &&
        ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z'));
    if (url) {
        target.path = entry;
        return target;
    }
    if (drive) {
        target.path = withForwardSlashes(entry);
        return target;
    }
    std::string path = withForwardSlashes(entry);
    // The drive of a path does not exist here: rooted entries start at "/".
    if (!isSeparator(entry[0])) {
        const size_t slash = playlistPath.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : playlistPath.substr(0, slash + 1);
        path = folder + path;
    }
    // "./" and "../" are resolved in the text, so the list shows the path the
    // file is found at; a bare name of a folder-less playlist stays bare.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    target.path = normal.empty() ? path : normal;
    return target;
}

namespace {

// Reads one line (without its line end) of at most `limit` bytes; a longer
// line is read to its end and dropped, `tooLong` set. False at the end.
bool readLine(std::FILE* file, std::string& line, bool& tooLong, size_t limit) {
    line.clear();
    tooLong = false;
    bool any = false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) {
        any = true;
        size_t n = std::strlen(buffer);
        const bool ended = n > 0 && buffer[n - 1] == '\n';
        if (!tooLong) {
            line.append(buffer, n);
            // The line end does not count against the limit.
            size_t content = line.size();
            while (content > 0 && (line[content - 1] == '\n' || line[content - 1] == '\r')) {
                --content;
            }
            if (content > limit) {
                tooLong = true;
                line.clear();
            }
        }
        if (ended) break;
    }
    if (tooLong) line.clear();
    return any;
}

}  // namespace

int ReadPlaylistFile(const std::string& path, const PlaylistRowFn& row) {
    // Never a FIFO or a device: the fill would hang in the open or the read.
    FILE* file = platform::openRegularFile(path, "r");
    if (!file) {
        std::fprintf(stderr, "%s\n", kPlaylistOpenFailed);
        return -1;
    }
    const PlaylistFormat format = formatOf(path);
    if (format == PlaylistFormat::None) {
        std::fclose(file);
        return 0;
    }
    int ordinal = 0;
    bool first = true;
    std::string text;
    bool tooLong = false;
    long lineNumber = 0;
    while (readLine(file, text, tooLong, kPlaylistLineBytes)) {
        ++lineNumber;
        std::string_view line(text);
        // Editors that save playlists as UTF-8 often put a byte-order mark in
        // front of the first line; it is not part of the entry.
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        first = false;
        if (tooLong) {
            std::fprintf(stderr, "%s: line %ld is longer than %zu bytes; skipped\n",
                         platform::toValidUtf8(path).c_str(), lineNumber, kPlaylistLineBytes);
            continue;
        }
        const std::string entry = entryOfLine(line, format);
        if (entry.empty()) continue;
        row(ResolvePlaylistEntry(platform::toValidUtf8(entry), path), ordinal);
        ++ordinal;
    }
    std::fclose(file);
    return ordinal;
}

bool PlaylistEntryServed(const std::string& path, const std::vector<std::string>& roots) {
    if (path.empty() || path[0] != '/') return false;  // URLs and paths of no folder here
    // A link inside a shared folder may lead anywhere: what counts is where
    // the file really is. A missing file is judged by its path's text.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    std::string where =
        ec ? std::filesystem::path(path).lexically_normal().string() : real.string();
    for (const std::string& rootIn : roots) {
        if (rootIn.empty()) continue;
        std::string bare = rootIn;
        while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
        std::filesystem::path rootReal = std::filesystem::weakly_canonical(bare, ec);
        std::string root = ec ? bare : rootReal.string();
        if (root.empty() || root.back() != '/') root += '/';
        if (where.size() > root.size() && where.compare(0, root.size(), root) == 0) return true;
    }
    return false;
}

}  // namespace velloran::browser
