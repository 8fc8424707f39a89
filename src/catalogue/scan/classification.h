// How the scanner decides what a file is: by its extension alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velloran::catalogue::scan {

enum class FileKind {
    None,         // not catalogued
    AudioTagged,  // ".mp3", ".wma": title, genre, artist, album read from the tags
    AudioByName,  // other audio and the playlists: values from the name
    Video,
    Picture,
};

// The text from the last '.' of the name to its end ("" when the name has no '.').
std::string_view fileExtension(std::string_view name);

// The row kind of an extension (with its dot, any letter case), tested in the
// order of the classification table.
FileKind classifyExtension(std::string_view extension);

// ".m3u" and ".pls" (any case) get an audio row but never mark their folder
// as holding audio.
bool isPlaylistExtension(std::string_view extension);

// Whether a file with this extension (with its dot, any case) is listed in
// the folder's "JpgPlaylist.sls".
bool isPicturePlaylistExtension(std::string_view extension);

// The title of a row built from the name: the name in lower case, whole when
// it has fewer than 80 characters, else its first 78.
std::string fileTitle(std::string_view name);

// Row values the scanner writes where a file's name is all it knows.
inline constexpr const char* kOthers = "Others";

}  // namespace velloran::catalogue::scan
