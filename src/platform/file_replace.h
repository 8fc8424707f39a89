// Replacing a file that another program may own or touch: the new content is
// written to a locked file beside it, which is renamed over the original only
// when the original is still the file that was read, with its owner, group
// and mode. A crash leaves the original and an unlocked temporary that a later
// run recognises as abandoned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velloran::platform {

// What identifies one version of a file: which file it is (device, inode) and
// what it holds (size, modification time), plus what a replacement must keep.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t links = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;  // permission bits (07777)
    bool regular = false;
};

// Of the file `path` names (links followed) / of an open stream.
bool identifyFile(const std::string& path, FileIdentity& out);
bool identifyStream(std::FILE* stream, FileIdentity& out);

// Still the same file with the same content: device, inode, size and
// modification time all equal.
bool sameVersion(const FileIdentity& a, const FileIdentity& b);

// The path with symbolic links resolved (the path itself when it is not a
// link or cannot be resolved): a replacement writes through a link.
std::string resolveLinks(const std::string& path);

// Whether the current process may write to the file (access(2), W_OK).
bool mayWrite(const std::string& path);

// Six characters of [A-Za-z0-9] from the system's random source.
std::string randomToken();

// A file created exclusively and held under an exclusive lock (flock) for as
// long as this object lives: another process can tell a file in use from one
// whose writer died (see removeIfAbandoned).
class LockedNewFile {
  public:
    LockedNewFile() = default;
    ~LockedNewFile() { discard(); }
    LockedNewFile(const LockedNewFile&) = delete;
    LockedNewFile& operator=(const LockedNewFile&) = delete;

    // Creates `path` (mode 0600; fails when it exists) and locks it. False
    // with errno set on failure.
    bool create(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The whole span, retrying short writes.
    bool write(std::string_view bytes);
    // Writes at an absolute offset (a field filled in after the rest).
    bool writeAt(uint64_t offset, std::string_view bytes);

    enum class Replace {
        Done,
        TargetChanged,  // the target is no longer the version `original` describes
        OwnerNotKept,   // the owner or group could not be given to the new file
        Failed,         // flush or rename failed (errno set)
    };
    // Gives the file the owner, group and mode of `original`, flushes it,
    // checks that `target` is still `original` and renames this file over it
    // (the folder is flushed too). On any outcome but Done the file is removed.
    Replace replace(const std::string& target, const FileIdentity& original);

    // Removes the file, then closes it (releasing the lock); nothing when it
    // was replaced.
    void discard();

  private:
    int fd_ = -1;
    std::string path_;
};

// Removes `path` when it is a regular file that no live process holds locked
// (its writer died). True when it was removed or was already gone.
bool removeIfAbandoned(const std::string& path);

}  // namespace velloran::platform
