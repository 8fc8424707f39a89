/*
 * Locates, creates, lists and deletes station files in one folder, and decides which names may
 * stand there as plain file names.
 */
#include "shell/radio/station_list.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dir.h"
#include "platform/text.h"

namespace velloran::shell {

namespace {

constexpr size_t kNameMax = 255;  // bytes of one name on the file systems we run on

std::string currentDirectory() {
    std::string dir(4096, '\0');
    // A working directory longer than the buffer, or one that cannot be read, falls back to ".".
    if (!getcwd(dir.data(), dir.size())) return ".";
    dir.resize(dir.find('\0'));
    return dir;
}

}  // namespace

std::string stationFolder(const std::string& programFolder) {
    // An empty program folder means the current directory.
    const std::string base = programFolder.empty() ? currentDirectory() : programFolder;
    return platform::withTrailingSeparator(platform::joinPath(base, kStationFolderName));
}

bool ensureStationFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0755) == 0) return true;
    // An existing directory counts as success, but a plain file of the same name does not.
    return errno == EEXIST && platform::isDirectory(folder);
}

std::vector<std::string> listStations(const std::string& folder) {
    ensureStationFolder(folder);
    std::vector<std::string> names;
    platform::forEachEntry(folder, [&](const platform::DirEntry& entry) {
        if (!entry.isDirectory) names.push_back(entry.name);
        return true;
    });
    return names;
}

bool isPlainStationName(std::string_view name) {
    // Bytes of 0x80 and above pass, so UTF-8 names are kept; only separators, control bytes, the
    // dot names and names over 255 bytes are refused.
    if (name.empty() || name.size() > kNameMax || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool deleteStation(const std::string& folder, std::string_view name) {
    if (!isPlainStationName(name)) {
        // errno is set as unlink would set it, so callers can report each failure the same way.
        errno = EINVAL;
        return false;
    }
    const std::string path = platform::joinPath(folder, name);
    if (platform::isDirectory(path)) {
        errno = EISDIR;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

}  // namespace velloran::shell
