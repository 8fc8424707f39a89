// "JpgPlaylist.sls": the picture list the scanner leaves in every folder for
// the server. One entry per picture found directly in the folder, in the order
// the walk meets them: the file name in UTF-16LE without a byte-order mark,
// with every 0x0A byte written as 0x0D 0x0A, and the line end 0x0A 0x00
// therefore reaching the disk as 0x0D 0x0A 0x00. The server reads this exact
// form; the control panel never reads it back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velloran::catalogue::scan {

inline constexpr const char* kJpgPlaylistName = "JpgPlaylist.sls";

// The bytes of one entry for a UTF-8 file name.
std::string jpgPlaylistEntry(std::string_view name);

// Deletes the folder's list (the folder with or without a trailing separator).
void deleteJpgPlaylist(const std::string& folder);

// Appends the entries of one folder. The file is opened at the first entry
// and kept open until the writer ends, so a folder of many pictures costs one
// open instead of one per picture. A file that cannot be opened loses its
// entries and the walk goes on.
class JpgPlaylistWriter {
  public:
    explicit JpgPlaylistWriter(std::string folder);
    ~JpgPlaylistWriter();
    JpgPlaylistWriter(const JpgPlaylistWriter&) = delete;
    JpgPlaylistWriter& operator=(const JpgPlaylistWriter&) = delete;

    void append(std::string_view name);

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace velloran::catalogue::scan
