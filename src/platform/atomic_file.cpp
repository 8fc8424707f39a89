/*
 * Replaces a file's content so that readers see either the old bytes or the new ones.
 * AtomicFileWriter creates a uniquely named temporary file beside the target, and write() appends
 * to it. commit() then sets the file's permissions, flushes it, renames it over the target and
 * flushes the parent folder. Any failure, or destruction before commit(), removes the temporary
 * file through discard(). writeFileAtomic and copyFileAtomic each drive one writer, and readFile
 * reads a whole file back.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::platform {

namespace {

// The process umask without changing it (umask() itself is a read-and-set,
// which would race with other threads creating files).
mode_t currentUmask() {
    FILE* f = std::fopen("/proc/self/status", "re");
    // Kept when the status file cannot be opened or has no Umask line.
    mode_t mask = 022;
    if (!f) return mask;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned value;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

// A symbolic link is replaced through: the file it points at gets the new
// content and the link stays.
std::string resolveTarget(const std::string& target) {
    struct stat st;
    // Only a target that is itself a link is resolved, and realpath follows the whole chain. When
    // realpath fails, as for a dangling link, the link path is kept and the rename later replaces
    // the link itself.
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved)) return resolved;
    }
    return target;
}

std::string parentFolder(const std::string& path) {
    // For example "notes.txt" gives ".", "/notes.txt" gives "/" and "/a/b.txt" gives "/a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(resolveTarget(target)) {
    // The temporary file sits in the target's folder so that the final rename stays on one file
    // system; mkostemp fills in the six X characters.
    temp_ = target_ + ".tmp-XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) temp_.clear();
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (writeAll(fd_, bytes.data(), bytes.size())) return true;
    discard();
    return false;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    struct stat st;
    mode_t mode;
    if (stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // For example the default 0644 with a umask of 027 gives 0640.
        mode = static_cast<mode_t>(newFileMode_) & ~currentUmask() & 07777;
    }
    // mkostemp creates the file with mode 0600, so the mode is set explicitly before the file
    // appears under the target's name.
    bool ok = fchmod(fd_, mode) == 0;
    ok = ok && fsync(fd_) == 0;
    // The descriptor is closed even after an earlier failure, and fd_ is reset either way so
    // discard() never closes it twice.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    // The rename is durable once the folder itself is on disk.
    const int dirFd = ::open(parentFolder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool writeFileAtomic(const std::string& path, std::string_view content) {
    AtomicFileWriter writer(path);
    // If the constructor could not create the temporary file, write() fails and commit() is never
    // reached; the destructor removes any leftover.
    return writer.write(content) && writer.commit();
}

bool copyFileAtomic(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    AtomicFileWriter writer(to);
    // Used only when `to` does not exist yet; an existing target keeps its own mode.
    writer.setNewFileMode(st.st_mode & 07777);
    char buffer[1 << 16];
    bool ok = writer.ok();
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = writer.write(std::string_view(buffer, static_cast<size_t>(n)));
        }
    }
    ::close(in);
    return ok && writer.commit();
}

bool readFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // out is replaced only after a complete read; on any failure it keeps its previous content.
    out = std::move(data);
    return true;
}

}  // namespace velloran::platform
