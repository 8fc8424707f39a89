// A small tagged library for the Media Files page's screenshots: MP3 files
// with tags, videos with subtitles beside them, pictures and a playlist, made
// in code and scanned into the program folder's catalogue.
#pragma once

#include <string>

namespace velloran::screenshots {

// Writes the library below `root` and adds its three folders as shared
// folders of the catalogue in the current directory (once per root).
bool buildMediaLibrary(const std::string& root);

}  // namespace velloran::screenshots
