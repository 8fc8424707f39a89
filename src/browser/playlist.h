// Playlist files (".m3u" and ".pls") as the file list reads them: each
// accepted line becomes one entry, resolved to a media path and handed to the
// audio row filler with its ordinal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velloran::browser {

// Longest entry line, in bytes (its line end not counted). A longer line is
// one entry that is skipped as too long, whatever its length.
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
//   - "http://" entries stay as they are and carry the playlist as stream source;
//   - other URLs ("scheme://...") and paths with a drive letter ("C:\...")
//     stay as they are;
//   - every other entry is relative to the playlist's own folder ("a.mp3",
//     "./a.mp3", "Artist/Album/01.mp3", "../x/a.mp3"), the way players write
//     them; "." and ".." are resolved in the text.
// Entries written with backslashes (playlists made on other systems) are read
// with either separator.
PlaylistTarget ResolvePlaylistEntry(const std::string& entry, const std::string& playlistPath);

// Reads the playlist and calls `row` for every accepted entry, in file order.
// The format follows the extension, compared with its letter case: ".m3u" or
// ".pls"; any other extension lists nothing. A playlist that cannot be opened
// prints kPlaylistOpenFailed to stderr and lists nothing. A line longer than
// kPlaylistLineBytes is skipped (with a word on stderr) and takes no ordinal.
// Returns the number of entries, or -1 when the file could not be opened.
int ReadPlaylistFile(const std::string& path, const PlaylistRowFn& row);

// Whether the server would serve `path`: it lies (with its symbolic links
// resolved) inside one of `roots`, the shared folders with their trailing
// separator. URLs are not paths and are never inside a root.
bool PlaylistEntryServed(const std::string& path, const std::vector<std::string>& roots);

}  // namespace velloran::browser
