// The catalogue's tables and the rows the control panel writes into them.
#pragma once

#include <string>

namespace velloran::catalogue::db {

enum class Table { Audio, Video, Image, SharedFolder, Subfolder, SubfolderIsEmpty, ErrorInfo };

// "audio", "video", "image", "sharedfolder", "subfolder", "subfolderisempty",
// "errorinfo".
const char* tableName(Table table);

// Longest texts (UTF-8 bytes) the writer puts into the descriptive columns;
// longer texts are cut without splitting a character. Paths and folder names
// are stored whole.
inline constexpr size_t kTitleMax = 79;
inline constexpr size_t kGenreMax = 79;
inline constexpr size_t kArtistMax = 99;
inline constexpr size_t kAlbumMax = 99;
inline constexpr size_t kVideoClassMax = 79;
inline constexpr size_t kImageClassMax = 99;
inline constexpr size_t kPathNameMax = 255;

// Folder paths (ParentDir, SharedRoot) end with a separator; Filename is the
// full path of the file.
struct AudioRow {
    std::string title;  // lower case
    int audioInfo = 0;
    std::string genre = "Others";
    std::string artist = "Others";
    std::string album = "Others";
    std::string parentDir;
    std::string filename;
    std::string sharedRoot;
};

struct VideoRow {
    std::string title;
    int videoInfo = 0;
    std::string videoClass = "Others";
    int videoInfo2 = 0;
    int videoInfo3 = 0;
    std::string parentDir;
    std::string filename;
    std::string sharedRoot;
};

struct ImageRow {
    std::string title;
    int imageInfo1 = 0;
    int imageInfo2 = 0;
    int imageInfo3 = 0;
    std::string imageClass = "Others";
    std::string parentDir;
    std::string filename;
    std::string sharedRoot;
};

struct SharedFolderRow {
    std::string pathName;  // display name, no trailing separator
    std::string fullPath;  // with trailing separator
};

}  // namespace velloran::catalogue::db
