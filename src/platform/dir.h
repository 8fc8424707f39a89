// Folder listing in place of find-first/next: entries in the order the file
// system returns them, without "." and "..".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velloran::platform {

struct DirEntry {
    std::string name;
    bool isDirectory = false;  // symbolic links are followed
    bool hidden = false;       // the name starts with '.'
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
bool isDirectory(const std::string& path);
bool removeFile(const std::string& path);  // true when it is gone afterwards
bool copyFile(const std::string& from, const std::string& to, bool overwrite);
bool fileSize(const std::string& path, uint64_t& size);
// Whether two files hold the same bytes, compared a block at a time (memory
// stays small whatever their size). False when either cannot be read.
bool sameFileContents(const std::string& a, const std::string& b);

}  // namespace velloran::platform
