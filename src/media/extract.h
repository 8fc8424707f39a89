// The extraction entries: pick the parser by extension, run it and turn the
// result into the display texts of one MediaFileInfo section.
#pragma once

#include "media/media_file.h"
#include "media/media_file_info.h"
#include "media/media_info.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velloran::media {

// `extension` with its dot, compared case-insensitively. Returns 1, or 0 when
// the file cannot be opened.
int ExtractAudioInfo(MediaFileInfo* out, const std::string& path, std::string_view extension,
                     std::string_view displayName = {});
void ExtractVideoInfo(MediaFileInfo* out, const std::string& path, std::string_view extension);
void ExtractImageInfo(MediaFileInfo* out, const std::string& path, std::string_view extension);

// The parser an entry uses for an extension, by name, or null when the
// extension is in none of its rows.
const char* audioParserForExtension(std::string_view extension);
const char* videoParserForExtension(std::string_view extension);
const char* imageParserForExtension(std::string_view extension);

// Chooses the audio parser by extension (".ac3"/".aac" included); ".lpcm"
// fills fixed values without reading. `parserName`, when given, receives the
// name of the parser used (null when none).
int ParseAudioByExtension(MediaInfo* info, MediaFile* file, int64_t start,
                          std::string_view extension, const char** parserName = nullptr);

// What the scanner stores for an audio file.
struct AudioRow {
    std::string title;  // lower case
    std::string genre;
    std::string artist;
    std::string album;
    uint32_t bitrate = 0;
    std::string path;  // UTF-8
    // The parser read the file (the row is written either way); otherwise
    // `message` says why ("Is not a mpeg audio file", or that it could not be
    // opened).
    bool ok = true;
    std::string message;
};
int ReadAudioTags(const std::string& path, std::string_view extension, AudioRow* row);

// Picks a parser by content. Returns 0 when one recognised the file, -1 when
// none did, -2 on a seek failure. `parserName` receives the parser's name.
int ProbeMediaFile(MediaInfo* info, MediaFile* file, const char** parserName = nullptr);

}  // namespace velloran::media
