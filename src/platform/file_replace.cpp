/*
 * Replaces files through a locked temporary: stat data is copied into FileIdentity, and
 * sameVersion compares the fields that tell one version of a file from another. A LockedNewFile is
 * used in the order create, then write or writeAt, then replace or discard; the destructor
 * discards anything not replaced. The flock held on the temporary is the shared signal that
 * removeIfAbandoned tests with a non-blocking lock, so any file it can lock has no live writer.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::platform {

namespace {

void fill(const struct stat& st, FileIdentity& out) {
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    out.size = uint64_t(st.st_size);
    out.modifiedSeconds = int64_t(st.st_mtim.tv_sec);
    out.modifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    out.links = uint64_t(st.st_nlink);
    out.owner = uint32_t(st.st_uid);
    out.group = uint32_t(st.st_gid);
    // The mask keeps the permission, set-id and sticky bits and drops the file type: st_mode
    // 0100644 gives 0644.
    out.mode = uint32_t(st.st_mode & 07777);
    out.regular = S_ISREG(st.st_mode);
}

// "/a/b" gives "/a", "b" gives "." and "/b" gives "/", so the result can always be opened as a
// folder for the fsync in replace.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool identifyFile(const std::string& path, FileIdentity& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    fill(st, out);
    return true;
}

bool identifyStream(std::FILE* stream, FileIdentity& out) {
    if (!stream) return false;
    struct stat st;
    if (::fstat(fileno(stream), &st) != 0) return false;
    fill(st, out);
    return true;
}

// Links, owner, group and mode are not compared, so a change of only the owner or permissions
// still counts as the same version.
bool sameVersion(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

std::string resolveLinks(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) return resolved;
    }
    return path;
}

bool mayWrite(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::string randomToken() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string token;
    // Each character indexes the 62 letters and digits; sizeof counts the terminating null, hence
    // the minus one.
    for (int i = 0; i < 6; ++i) token.push_back(kAlphabet[source() % (sizeof kAlphabet - 1)]);
    return token;
}

bool LockedNewFile::create(const std::string& path) {
    discard();
    // O_EXCL fails when the path exists and O_NOFOLLOW refuses a link there. Mode 0600 holds until
    // replace gives the file its final mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Another process can open and lock the new file between open and flock. The file is then
    // removed rather than left unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        ::close(fd);
        // The caller sees flock's error, not one from unlink or close.
        errno = saved;
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool LockedNewFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool LockedNewFile::writeAt(uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) return false;
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
        // pwrite leaves the file offset alone, so a later write still continues after the data
        // written before.
        const ssize_t n = ::pwrite(fd_, data, size, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

LockedNewFile::Replace LockedNewFile::replace(const std::string& target,
                                              const FileIdentity& original) {
    if (fd_ < 0) return Replace::Failed;
    struct stat mine;
    if (::fstat(fd_, &mine) != 0) {
        discard();
        return Replace::Failed;
    }
    // fchown runs only when owner or group differ, so a process that cannot change owners can
    // still replace files it already owns.
    if ((mine.st_uid != original.owner || mine.st_gid != original.group) &&
        ::fchown(fd_, original.owner, original.group) != 0) {
        discard();
        return Replace::OwnerNotKept;
    }
    // After the owner: a change of owner clears the set-user-id bits.
    if (::fchmod(fd_, mode_t(original.mode & 07777)) != 0 || ::fsync(fd_) != 0) {
        const int saved = errno;
        discard();
        errno = saved;
        return Replace::Failed;
    }
    FileIdentity now;
    // The check runs after the flush, just before the rename. A target that has disappeared also
    // counts as changed.
    if (!identifyFile(target, now) || !sameVersion(now, original)) {
        discard();
        return Replace::TargetChanged;
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        discard();
        errno = saved;
        return Replace::Failed;
    }
    // The temporary's name no longer exists, and a new file of that name must not be removed by
    // discard.
    path_.clear();
    // The rename is durable once the folder itself is on disk.
    const int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    ::close(fd_);  // releases the lock
    // With fd_ at -1 and path_ empty, the destructor's discard does nothing.
    fd_ = -1;
    return Replace::Done;
}

void LockedNewFile::discard() {
    // Removed before the lock goes, so nobody sees it unlocked and in place.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool removeIfAbandoned(const std::string& path) {
    // O_NONBLOCK keeps the open from blocking on a FIFO, and O_NOFOLLOW refuses a link. A path
    // that is already gone counts as removed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    struct stat held, named;
    bool removed = false;
    // A file that is not regular, or that a live writer still locks, stays and gives false.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Still the file that was locked (not one renamed into its place).
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
        } else {
            // A different file now holds the name and the locked one has left it, so nothing of
            // the abandoned file remains.
            removed = true;
        }
    }
    ::close(fd);
    // Closing releases the lock taken above.
    return removed;
}

}  // namespace velloran::platform
