/*
 * Finds the first plain-language reason a file cannot be replaced by a copy written beside it and
 * renamed over it. The checks run in order: existence and type, the file's own write permission,
 * the folder's permissions, then free space, and the first failure is returned. An empty result
 * means none of these checks found a problem.
 */
#include "platform/replace_check.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velloran::platform {

namespace {

// For example "/a/b" gives "/a", "/x" gives "/" and "x" gives ".", so the folder check is never
// given an empty path.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string systemReason(int error) {
    std::string text = std::strerror(error);
    return text + ".";
}

}  // namespace

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string replaceObstacle(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "The file no longer exists.";
        return systemReason(errno);
    }
    if (!S_ISREG(st.st_mode)) return "It is not a regular file.";
    // A file its owner marked read-only stays so, whoever asks.
    if ((st.st_mode & S_IWUSR) == 0) return "The file is read-only.";
    if (::access(path.c_str(), W_OK) != 0) {
        if (errno == EACCES || errno == EPERM) return "The file is read-only.";
        if (errno == EROFS) return "The file is on a read-only disk.";
        return systemReason(errno);
    }
    const std::string folder = folderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        if (errno == EROFS) return "The file is on a read-only disk.";
        return "Its folder is read-only (the new version of the file is written beside it).";
    }
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) == 0) {
        const unsigned long long freeBytes =
            static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        // The copy holds the whole file plus the new tag.
        if (freeBytes < static_cast<unsigned long long>(st.st_size) + 64 * 1024)
            return "The disk is full (a copy of the file needs room beside it).";
    }
    return {};
}

}  // namespace velloran::platform
