// Folder listing in place of find-first/next: entries in the order the file
// system returns them, without "." and "..".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace velloran::platform {

// What an entry is, with symbolic links followed.
enum class EntryKind {
    File,       // a regular file
    Directory,  // a folder
    Special,    // a FIFO, socket or device: never read (a FIFO would block)
    Dangling,   // a symbolic link whose target does not exist
};

struct DirEntry {
    std::string name;
    bool isDirectory = false;  // symbolic links are followed
    bool hidden = false;       // the name starts with '.'
    EntryKind kind = EntryKind::File;
    bool isLink = false;  // the entry itself is a symbolic link
};

// Calls `visit` for each entry; stops early when it returns false. Returns
// false when the folder cannot be opened.
bool forEachEntry(const std::string& folder, const std::function<bool(const DirEntry&)>& visit);
bool listDirectory(const std::string& folder, std::vector<DirEntry>& out);
// The entry `name` of `folder` as a listing of the folder would report it
// (the change watcher looks at one entry at a time). False when it does not
// exist.
bool entryAt(const std::string& folder, const std::string& name, DirEntry& out);

bool fileExists(const std::string& path);  // any kind of entry

// Opens a regular file for reading ("rb" or "r") without ever blocking: a
// FIFO, socket or device (or a folder) is refused, with errno EINVAL, before
// anything is read. Null (errno set) when it cannot be opened.
std::FILE* openRegularFile(const std::string& path, const char* mode = "rb");
bool isDirectory(const std::string& path);
bool removeFile(const std::string& path);  // true when it is gone afterwards
bool copyFile(const std::string& from, const std::string& to, bool overwrite);
bool fileSize(const std::string& path, uint64_t& size);
// Whether two files hold the same bytes, compared a block at a time (memory
// stays small whatever their size). False when either cannot be read.
bool sameFileContents(const std::string& a, const std::string& b);

}  // namespace velloran::platform
