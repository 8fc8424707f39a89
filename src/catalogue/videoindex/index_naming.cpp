/*
 * Decides which catalogue videos the external indexer gets. It also builds the index file path,
 * the stream-kind argument and the quoted command line the indexer is started with.
 */
#include "catalogue/videoindex/index_naming.h"

#include "platform/text.h"

#include <array>

namespace velloran::catalogue::videoindex {

bool isIndexedVideo(std::string_view path) {
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    // The extension runs from the last dot, dot included: "a.VOB" gives ".VOB", which matches.
    std::string_view ext = path.substr(dot);
    static constexpr std::array<std::string_view, 5> kIndexed{".mpeg", ".mpeg2", ".mpg", ".dat",
                                                              ".vob"};
    for (auto e : kIndexed) {
        if (platform::equalsIgnoreCase(ext, e)) return true;
    }
    return false;
}

std::string indexFilePath(const std::string& indexFolder, std::string_view videoPath) {
    std::string name;
    // Eight extra bytes for the ".idx.003" suffix.
    name.reserve(videoPath.size() + 8);
    for (char c : videoPath) {
        if (c == ':') continue;
        // Flattens the path into one file name: D:<sep>films<sep>a.mpg becomes D_films_a.mpg, then
        // D_films_a.mpg.idx.003.
        name.push_back(c == platform::kPathSeparator ? '_' : c);
    }
    name += ".idx.003";
    return platform::joinPath(indexFolder, name);
}

std::string indexerKind(std::string_view videoCodec, std::string_view videoPath) {
    std::string kind = "M1S";
    if (videoCodec == "Mpeg-2 TS") kind = "M2T";
    if (videoCodec == "Mpeg-2 PS") kind = "M2P";
    size_t dot = videoPath.rfind('.');
    // A ".vob" file probed as "Mpeg-2 TS" stays "M2T"; only "M2P" turns into "VOB".
    if (kind == "M2P" && dot != std::string_view::npos &&
        platform::equalsIgnoreCase(videoPath.substr(dot), ".vob")) {
        kind = "VOB";
    }
    return kind;
}

std::string indexerCommandLine(std::string_view program, std::string_view kind,
                               std::string_view videoPath, std::string_view indexPath) {
    std::string line;
    line.append(program).append(" ").append(kind);
    // Paths are quoted without escaping; the pass checks them with passableOnCommandLine first.
    line.append(" \"").append(videoPath).append("\"");
    line.append(" \"").append(indexPath).append("\"");
    return line;
}

bool passableOnCommandLine(std::string_view path) {
    return path.find('"') == std::string_view::npos;
}

}  // namespace velloran::catalogue::videoindex
