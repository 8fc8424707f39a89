/*
 * Works out where the platform keeps its files, from environment variables with fixed fallbacks,
 * and creates each folder on first use. A set platform root overrides every other choice except
 * VELLORAN_SYSTEM_DIR. Without it, the runtime folders come from XDG_RUNTIME_DIR or from a private
 * folder under /tmp. The bus and mutex folders come back empty when no usable runtime folder
 * exists. The other getters return their path whether or not creating it worked.
 */
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace velloran::platform {

namespace {

// An unset variable and one set to "" both give "", so callers treat them alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Falls back to "/" when HOME is unset or empty.
std::string homeFolder() {
    std::string home = environment("HOME");
    return home.empty() ? std::string("/") : home;
}

// Trims trailing separators but keeps a lone root: "/tmp//" gives "/tmp", and "/" stays "/".
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    return path;
}

// The result of makeDirectories is not checked here: the path comes back either way.
std::string created(const std::string& folder, unsigned mode) {
    makeDirectories(folder, mode);
    return folder;
}

// The per-user runtime folder of the bus and the mutexes. The /tmp fallback
// is shared with every other user of the machine: it must be a real folder
// owned by us and closed to others, or someone else could plant endpoints.
std::string runtimeFolder() {
    // The velloran folder under XDG_RUNTIME_DIR is not made here; makeDirectories in
    // runtimeSubfolder creates it with mode 0700 together with the subfolder.
    const std::string xdg = environment("XDG_RUNTIME_DIR");
    if (!xdg.empty()) return joinPath(withoutTrailingSeparators(xdg), "velloran");
    const std::string folder = "/tmp/velloran-" + std::to_string(getuid());
    // EEXIST is accepted because the folder normally survives from an earlier run; the checks
    // below decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    // lstat rather than stat, so a symbolic link at this name fails S_ISDIR and is refused instead
    // of followed.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        return {};
    }
    // A folder we own that has group or other bits set is narrowed back to 0700.
    if ((st.st_mode & 077) != 0) chmod(folder.c_str(), 0700);
    return folder;
}

// A set platform root wins over the runtime folder; "" comes back only when runtimeFolder refused
// its folder.
std::string runtimeSubfolder(const char* name) {
    const std::string root = platformRoot();
    if (!root.empty()) return created(joinPath(root, name), 0700);
    const std::string base = runtimeFolder();
    if (base.empty()) return {};
    return created(joinPath(base, name), 0700);
}

}  // namespace

std::string platformRoot() {
    return withoutTrailingSeparators(environment("VELLORAN_PLATFORM_ROOT"));
}

std::string systemDirectory() {
    std::string folder = environment("VELLORAN_SYSTEM_DIR");
    if (folder.empty()) {
        const std::string root = platformRoot();
        if (!root.empty()) {
            folder = joinPath(root, "system");
        } else {
            std::string data = environment("XDG_DATA_HOME");
            if (data.empty()) data = joinPath(homeFolder(), ".local/share");
            folder = joinPath(data, "velloran/system");
        }
    }
    // The system folder is created 0755, readable by others, unlike the 0700 runtime and registry
    // folders.
    return created(withoutTrailingSeparators(folder), 0755);
}

std::string busDirectory() {
    return runtimeSubfolder("bus");
}

std::string mutexDirectory() {
    return runtimeSubfolder("mutex");
}

std::string registryDirectory() {
    const std::string root = platformRoot();
    if (!root.empty()) return created(joinPath(root, "registry"), 0700);
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty()) config = joinPath(homeFolder(), ".config");
    return created(joinPath(withoutTrailingSeparators(config), "velloran/registry"), 0700);
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return withoutTrailingSeparators(buffer);
}

std::string programDirectory() {
    char buffer[PATH_MAX];
    // readlink does not terminate the text, so the string is built from the length n.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return currentDirectory();
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind(kPathSeparator);
    if (slash == std::string::npos) return currentDirectory();
    // For example, "/usr/bin/app" gives "/usr/bin" and "/app" gives "/".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool makeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    struct stat st;
    // An existing path is accepted only if it is a folder; a file of that name gives false without
    // any mkdir.
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Create each missing level from the top; a level that another process
    // creates at the same moment is fine.
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Trace for "/a/b": the search starts at pos+1, so the leading separator is skipped and
        // "/a" is made first. Then find returns npos, substr takes the whole path as the last
        // level, and the loop ends.
        pos = path.find(kPathSeparator, pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty()) continue;
        if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    // The final stat confirms the result, since EEXIST above can also come from a file that is not
    // a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velloran::platform
