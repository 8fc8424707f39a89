/*
 * Supplies the folder chooser's data without any dialog. The top places are the home folder, the
 * desktop folder parsed from user-dirs.dirs, the root and the volumes picked from the mount table.
 * Each is added once, keyed by its separator-terminated path, and only when it is a directory. A
 * subfolder listing walks one directory and sorts the names with naturalLess. OK and Cancel write
 * the process-wide chosen-folder record, and Cancel also keeps the path under a mutex, where
 * lastChooserPath reads it back.
 */
#include "browser/folder_places.h"

#include "catalogue/scan/chosen_folder.h"
#include "platform/dir.h"
#include "platform/ini.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

namespace velloran::browser {

namespace {

// An unset variable and an empty one both give the fallback.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Trailing slashes are trimmed first, so "/mnt/usb/" gives "usb". A bare "/" gives "", because the
// text after its only slash is empty.
std::string lastName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// File systems that hold no user's files.
bool isVolume(const platform::MountEntry& m) {
    // These kernel, memory, overlay and helper file system types never count as volumes, whatever
    // their mount point.
    static const std::set<std::string> pseudo = {
        "proc",        "sysfs",          "devtmpfs", "devpts",    "tmpfs",  "cgroup",
        "cgroup2",     "mqueue",         "debugfs",  "tracefs",   "pstore", "securityfs",
        "bpf",         "configfs",       "fusectl",  "hugetlbfs", "autofs", "binfmt_misc",
        "overlay",     "squashfs",       "nsfs",     "efivarfs",  "ramfs",  "rpc_pipefs",
        "fuse.portal", "fuse.gvfsd-fuse"};
    // The root is left out because it is already listed as "File System".
    if (m.mountPoint == "/" || pseudo.count(m.type)) return false;
    // Anything mounted under these removable-media folders counts, even when its source is not a
    // device node.
    if (startsWith(m.mountPoint, "/media/") || startsWith(m.mountPoint, "/run/media/") ||
        startsWith(m.mountPoint, "/mnt/"))
        return true;
    // Other system mount points are excluded before the device test below.
    if (startsWith(m.mountPoint, "/boot") || startsWith(m.mountPoint, "/snap/") ||
        startsWith(m.mountPoint, "/proc") || startsWith(m.mountPoint, "/sys") ||
        startsWith(m.mountPoint, "/dev") || startsWith(m.mountPoint, "/run/"))
        return false;
    // What remains counts only when it is backed by a device node; for example "/dev/sdb1" mounted
    // on "/data" is listed as "data".
    return startsWith(m.source, "/dev/");
}

// Shared by cancelFolderChooser and lastChooserPath, which may run on different threads.
std::mutex lastPathMutex;
std::string lastPath;

}  // namespace

// Uses the first XDG_DESKTOP_DIR line. A missing file, no such line, or a value that is not
// absolute after expansion gives home + "/Desktop". Example: `XDG_DESKTOP_DIR="$HOME/Bureau"` with
// home "/home/u" gives "/home/u/Bureau".
std::string desktopFolder(const std::string& home, const std::string& configHome) {
    std::string fallback = home + "/Desktop";
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // XDG_DESKTOP_DIR="$HOME/Desktop"
        if (!startsWith(line, "XDG_DESKTOP_DIR=")) continue;
        // 16 is the length of "XDG_DESKTOP_DIR=".
        std::string value = line.substr(16);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading "$HOME" is expanded; 5 is its length.
        if (startsWith(value, "$HOME")) value = home + value.substr(5);
        if (value.empty() || value.front() != '/') return fallback;
        return value;
    }
    return fallback;
}

std::vector<Place> topPlaces(const PlaceSources& sources) {
    // Non-empty fields of `sources` take precedence over the environment, which lets the places be
    // built from given values.
    std::string home = sources.home.empty() ? envOr("HOME", "/") : sources.home;
    std::string config = sources.configHome.empty() ? envOr("XDG_CONFIG_HOME", home + "/.config")
                                                    : sources.configHome;
    std::vector<Place> places;
    std::set<std::string> seen;
    // The first place with a given path wins. A volume mounted at an earlier place's path is not
    // listed again, and a path that is not a directory is dropped.
    auto add = [&](PlaceKind kind, std::string name, const std::string& path) {
        std::string full = platform::withTrailingSeparator(path);
        if (!platform::isDirectory(full) || !seen.insert(full).second) return;
        places.push_back({kind, std::move(name), full});
    };
    add(PlaceKind::Home, "Home", home);
    std::string desktop = desktopFolder(home, config);
    // A desktop that is the home folder itself is not listed a second time under its own name.
    if (platform::withTrailingSeparator(desktop) != platform::withTrailingSeparator(home))
        add(PlaceKind::Desktop, lastName(desktop), desktop);
    add(PlaceKind::Root, "File System", "/");
    std::vector<platform::MountEntry> table;
    const std::vector<platform::MountEntry>* mounts = sources.mounts;
    // Without given mounts, the system table is read into a local that lives until the loop ends.
    if (!mounts) {
        table = platform::mountTable();
        mounts = &table;
    }
    for (const auto& m : *mounts) {
        if (isVolume(m)) add(PlaceKind::Volume, lastName(m.mountPoint), m.mountPoint);
    }
    return places;
}

// Example: "track2" against "track10" compares the digit runs "2" and "10"; the shorter run is
// smaller, so the result is true. "a01" against "a1" ties on value, so the final byte comparison
// puts "a01" first.
bool naturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Compare by value: skip leading zeros, then the longer run is larger.
            size_t zi = i, zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            // Leading zeros are skipped but the last digit is kept, so "000" compares as "0".
            std::string_view na = a.substr(zi, ei - zi), nb = b.substr(zj, ej - zj);
            if (na.size() != nb.size()) return na.size() < nb.size();
            // Runs of equal length without leading zeros order the same as text and as numbers.
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare in lower case, so "B" sorts after "a".
        int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    // When one string runs out first, the one with less left sorts first. A full tie falls back to
    // the bytes, so "File" comes before "file" and the order stays strict.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

// `cancel` is checked before each entry. Stopping ends the walk, and the entries found so far are
// still sorted and returned.
std::vector<Subfolder> listSubfolders(const std::string& folderIn,
                                      const std::atomic<bool>* cancel) {
    std::string folder = platform::withTrailingSeparator(folderIn);
    std::vector<Subfolder> out;
    platform::forEachEntry(folder, [&](const platform::DirEntry& e) {
        if (cancel && cancel->load()) return false;
        if (e.isDirectory) out.push_back({e.name, folder + e.name + "/"});
        return true;
    });
    std::sort(out.begin(), out.end(),
              [](const Subfolder& x, const Subfolder& y) { return naturalLess(x.name, y.name); });
    return out;
}

// The record is a process-wide instance. Without a path, only its flag is cleared and its entries
// are left as they were.
bool acceptChosenFolder(const std::string& displayName, const std::string& currentPath) {
    auto& record = catalogue::scan::ChosenFolderRecord::instance();
    if (currentPath.empty()) {
        record.setChosen(false);
        return false;
    }
    record.append({displayName, platform::withTrailingSeparator(currentPath)});
    record.setChosen(true);
    return true;
}

void cancelFolderChooser(const std::string& currentPath) {
    catalogue::scan::ChosenFolderRecord::instance().setChosen(false);
    std::lock_guard lock(lastPathMutex);
    lastPath = currentPath;
}

std::string lastChooserPath() {
    std::lock_guard lock(lastPathMutex);
    return lastPath;
}

}  // namespace velloran::browser
