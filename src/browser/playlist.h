// Playlist files (".m3u" and ".pls") as the file list reads them: each
// accepted line becomes one entry, resolved to a media path and handed to the
// audio row filler with its ordinal.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velloran::browser {

// Longest line piece read at once; a longer line is read in pieces of this
// size, each piece counting as a line of its own.
constexpr size_t kPlaylistLineBytes = 499;

// The message printed to stderr when a playlist cannot be opened.
constexpr const char* kPlaylistOpenFailed = "Fail to open filename file !";

// Where an entry points: the media path and, for an internet stream, the
// playlist that names it (the audio reader takes the stream's title from it).
struct PlaylistTarget {
    std::string path;
    std::optional<std::string> streamSource;
};

// Receives one resolved entry and its ordinal (0 for the first accepted entry).
using PlaylistRowFn = std::function<void(const PlaylistTarget& target, int ordinal)>;

// Turns one entry of the playlist at `playlistPath` into a media path:
//   - an entry starting with a separator is taken from the root of the
//     playlist's drive, which on this system is "/";
//   - ".\" and "./" entries likewise, from "/" (not from the playlist's folder);
//   - "http://" entries stay as they are and carry the playlist as stream source;
//   - a bare file name is taken from the playlist's folder;
//   - anything else stays as it is.
// Entries written with backslashes (playlists made on other systems) are read
// with either separator.
PlaylistTarget ResolvePlaylistEntry(const std::string& entry, const std::string& playlistPath);

// Reads the playlist and calls `row` for every accepted entry, in file order.
// The format follows the extension, compared with its letter case: ".m3u" or
// ".pls"; any other extension lists nothing. A playlist that cannot be opened
// prints kPlaylistOpenFailed to stderr and lists nothing. Returns the number of
// entries, or -1 when the file could not be opened.
int ReadPlaylistFile(const std::string& path, const PlaylistRowFn& row);

}  // namespace velloran::browser
