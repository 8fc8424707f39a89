/*
 * Builds and writes the entries of a folder's picture list. jpgPlaylistEntry turns one UTF-8 name
 * into the bytes on disk, and JpgPlaylistWriter appends those bytes to the folder's list file,
 * opening it at the first entry. deleteJpgPlaylist removes that same file, whose path is joined
 * the same way.
 */
#include "catalogue/scan/jpg_playlist.h"

#include "platform/dir.h"
#include "platform/text.h"

namespace velloran::catalogue::scan {

// Little-endian by hand: each UTF-16 unit is put as low byte then high byte, and any 0x0A byte in
// either half gains a 0x0D before it; for example "a" gives 61 00 0D 0A 00, and a unit such as
// U+010A gives 0D 0A 01.
std::string jpgPlaylistEntry(std::string_view name) {
    std::u16string wide = platform::utf8ToUtf16(name);
    wide.push_back(u'\n');
    std::string out;
    // Two bytes per unit plus slack for inserted carriage returns; more inserts only grow the
    // string.
    out.reserve(wide.size() * 2 + 4);
    auto put = [&out](unsigned char b) {
        // Text-mode output: every line-feed byte gains a carriage return.
        if (b == 0x0A) out.push_back('\x0D');
        out.push_back(static_cast<char>(b));
    };
    for (char16_t c : wide) {
        put(static_cast<unsigned char>(c & 0xFF));
        put(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

void deleteJpgPlaylist(const std::string& folder) {
    platform::removeFile(platform::joinPath(folder, kJpgPlaylistName));
}

JpgPlaylistWriter::JpgPlaylistWriter(std::string folder)
    : path_(platform::joinPath(folder, kJpgPlaylistName)) {}

JpgPlaylistWriter::~JpgPlaylistWriter() {
    if (file_) std::fclose(file_);
}

void JpgPlaylistWriter::append(std::string_view name) {
    // failed_ keeps a failed open from being retried on every later entry; append mode adds to
    // whatever the file already holds.
    if (!file_ && !failed_) {
        file_ = std::fopen(path_.c_str(), "ab");
        failed_ = file_ == nullptr;
    }
    if (!file_) return;
    std::string entry = jpgPlaylistEntry(name);
    std::fwrite(entry.data(), 1, entry.size(), file_);
}

}  // namespace velloran::catalogue::scan
