// The names the external indexer "videoi" is given: which videos it indexes,
// where each index file goes and which kind argument describes the stream.
#pragma once

#include <string>
#include <string_view>

namespace velloran::catalogue::videoindex {

// ".mpeg", ".mpeg2", ".mpg", ".dat", ".vob" (any letter case).
bool isIndexedVideo(std::string_view path);

// `indexFolder` + the video's path with every ':' removed and every separator
// replaced by '_', + ".idx.003".
std::string indexFilePath(const std::string& indexFolder, std::string_view videoPath);

// "M2T" for "Mpeg-2 TS", "M2P" for "Mpeg-2 PS", "M1S" otherwise (an
// unrecognised stream included); a ".vob" file of kind "M2P" gets "VOB".
std::string indexerKind(std::string_view videoCodec, std::string_view videoPath);

// videoi KIND "VIDEO" "INDEX"
std::string indexerCommandLine(std::string_view program, std::string_view kind,
                               std::string_view videoPath, std::string_view indexPath);

// The command line groups arguments with double quotes and has no escape, so
// a path holding one cannot be passed intact.
bool passableOnCommandLine(std::string_view path);

}  // namespace velloran::catalogue::videoindex
