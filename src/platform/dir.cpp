/*
 * Lists folder entries and answers small questions about single files. makeEntry turns a name and
 * the listing's type hint into a DirEntry, trusting the hint for plain files, folders and special
 * types and otherwise using lstat and stat to see through links. forEachEntry, entryAt and
 * listDirectory all build their entries through it. The remaining helpers check, size, remove,
 * open, copy and compare files.
 */
#include "platform/dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace velloran::platform {

namespace {

// One entry as the listing reports it; `type` is the listing's d_type
// (DT_UNKNOWN when not known). Links are followed.
DirEntry makeEntry(const std::string& folder, std::string_view name, unsigned char type) {
    DirEntry entry;
    entry.name = std::string(name);
    // A leading dot marks the entry hidden, whatever its kind.
    entry.hidden = !name.empty() && name.front() == '.';
    switch (type) {
        case DT_REG:
            return entry;
        case DT_DIR:
            entry.isDirectory = true;
            entry.kind = EntryKind::Directory;
            return entry;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            entry.kind = EntryKind::Special;
            return entry;
        default:
            break;
    }
    // Links are followed; some file systems do not fill in the type.
    const std::string path = joinPath(folder, name);
    struct stat st;
    // A DT_LNK hint is believed; with DT_UNKNOWN, lstat decides whether the name is a link.
    if (type == DT_LNK) {
        entry.isLink = true;
    } else if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        entry.isLink = true;
    }
    // stat follows the link. A link whose target cannot be reached is Dangling, while a non-link
    // that cannot be examined is Special.
    if (stat(path.c_str(), &st) != 0) {
        entry.kind = entry.isLink ? EntryKind::Dangling : EntryKind::Special;
    } else if (S_ISDIR(st.st_mode)) {
        entry.isDirectory = true;
        entry.kind = EntryKind::Directory;
    } else if (!S_ISREG(st.st_mode)) {
        entry.kind = EntryKind::Special;
    }
    return entry;
}

}  // namespace

bool forEachEntry(const std::string& folder, const std::function<bool(const DirEntry&)>& visit) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // Returning false from visit stops the listing early, and the call still returns true;
        // false means only that the folder could not be opened.
        if (!visit(makeEntry(folder, name, e->d_type))) break;
    }
    closedir(dir);
    return true;
}

bool entryAt(const std::string& folder, const std::string& name, DirEntry& out) {
    struct stat st;
    // lstat rather than stat, so a link hands on DT_LNK and makeEntry follows it itself.
    if (name.empty() || lstat(joinPath(folder, name).c_str(), &st) != 0) return false;
    out = makeEntry(folder, name, static_cast<unsigned char>(IFTODT(st.st_mode)));
    return true;
}

bool listDirectory(const std::string& folder, std::vector<DirEntry>& out) {
    std::vector<DirEntry> entries;
    if (!forEachEntry(folder, [&](const DirEntry& e) {
            entries.push_back(e);
            return true;
        })) {
        return false;
    }
    out = std::move(entries);
    return true;
}

std::FILE* openRegularFile(const std::string& path, const char* mode) {
    // O_NONBLOCK keeps the open of a pipe with no writer from hanging; such non-regular files are
    // then refused with EINVAL.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // Reads of a regular file never block anyway; the stream reads as usual.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

bool fileExists(const std::string& path) {
    struct stat st;
    // lstat, so a dangling link counts as existing, unlike isDirectory, which follows links.
    return lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(const std::string& path) {
    if (unlink(path.c_str()) == 0) return true;
    // A path that is already gone counts as removed.
    return !fileExists(path);
}

bool copyFile(const std::string& from, const std::string& to, bool overwrite) {
    // An existing `to`, even a dangling link, makes the call fail without copying.
    if (!overwrite && fileExists(to)) return false;
    return copyFileAtomic(from, to);
}

bool fileSize(const std::string& path, uint64_t& size) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool sameFileContents(const std::string& a, const std::string& b) {
    uint64_t sizeA = 0, sizeB = 0;
    if (!fileSize(a, sizeA) || !fileSize(b, sizeB) || sizeA != sizeB) return false;
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = fa ? std::fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    std::vector<char> blockA(1 << 16), blockB(1 << 16);
    while (same) {
        size_t na = std::fread(blockA.data(), 1, blockA.size(), fa);
        size_t nb = std::fread(blockB.data(), 1, blockB.size(), fb);
        if (na != nb || std::memcmp(blockA.data(), blockB.data(), na) != 0) same = false;
        // A short read marks the end. For two 100000-byte files, the first round reads 65536 bytes
        // each and the second reads 34464, which ends the loop. ferror tells a read error apart
        // from end of file.
        if (na < blockA.size()) {
            same = same && !std::ferror(fa) && !std::ferror(fb);
            break;
        }
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

}  // namespace velloran::platform
