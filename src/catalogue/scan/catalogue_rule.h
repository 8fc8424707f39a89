// Which entries of a shared folder the catalogue holds: the one rule that the
// scan's walk and the folder change watcher both apply, so that a watched
// change never yields a row that a refresh would drop, nor misses one that a
// refresh would write.
//
// A new reason to leave something out is one more line in entryLeftOut (it
// applies to files and folders) or in fileTypeLeftOut (files, by their type).
#pragma once

#include "app/scan_type_list.h"
#include "platform/dir.h"

#include <string_view>

namespace velloran::catalogue::scan {

enum class LeftOut {
    No,               // catalogued: a file gets its row, a folder is recorded and walked
    Hidden,           // the name starts with '.'
    NotUtf8,          // the catalogue holds UTF-8 text only, and a repaired name
                      // would no longer lead to the file
    TypeNotListed,    // a file whose extension no entry of the scan type list holds
    NotMedia,         // a file of no catalogued kind (no extension, or an unknown one)
    WriterTemporary,  // the tag writer's new copy of a file, not yet renamed over it
    Special,          // a FIFO, socket or device: never read, no server can serve it
    Dangling,         // a symbolic link to nothing
    LinkOutside,      // a symbolic link to a place outside the shared folder: what
                      // is not shared must not be exposed through it
    Unreadable,       // a file or folder this process may not read
    TooDeep,          // a folder deeper than the walk goes
    NotOpened,        // a folder that could not be listed
};

// Where an entry was found: its folder and the shared folder through which it
// is reached, both with a trailing separator.
struct EntryPlace {
    std::string_view folder;
    std::string_view sharedRoot;
};

// The rules for files and folders alike.
LeftOut entryLeftOut(const EntryPlace& place, const platform::DirEntry& entry);

// The type rules for a file named `name`: the scan type list (its extension
// without the dot, in lower case, must occur inside one of the entries) and
// the classification table.
LeftOut fileTypeLeftOut(const app::ScanTypeEntries& types, std::string_view name);

// The whole rule: entryLeftOut, then for a file fileTypeLeftOut.
LeftOut leftOut(const EntryPlace& place, const platform::DirEntry& entry,
                const app::ScanTypeEntries& types);

// A few words for the logs and the error list ("hidden", "the name is not
// UTF-8", ...).
const char* leftOutReason(LeftOut why);

// Whether the reason is one the user is told of (the error list): what was
// left out although it may hold media, as opposed to what is left out by
// choice (hidden entries, types that are not catalogued, the writer's copies).
bool leftOutIsReported(LeftOut why);

}  // namespace velloran::catalogue::scan
