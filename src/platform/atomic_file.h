// Crash-safe file replacement: write a temporary file beside the target, flush
// it to disk, rename it over the target, flush the folder. A crash at any
// moment leaves either the old or the new file, never a torn one.
#pragma once

#include <string>
#include <string_view>

namespace velloran::platform {

// Replaces (or creates) `path` with `content`. Keeps the permissions of an
// existing target. Returns false (and leaves the target untouched) on failure.
bool writeFileAtomic(const std::string& path, std::string_view content);

// Copies `from` over `to` the same way. Returns false on failure; `to` is then
// untouched. A new `to` gets the permissions of `from`.
bool copyFileAtomic(const std::string& from, const std::string& to);

// Reads a whole file. Returns false when it cannot be read.
bool readFile(const std::string& path, std::string& out);

// For streaming writers: open a temporary file beside `target`, write to
// fd(), then commit() (flush + rename) or let the destructor discard it.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool write(std::string_view bytes);  // the whole span, retrying short writes
    // Flushes, gives the file the permissions of the target (or 0644 when the
    // target is new, less the umask) and renames it over the target.
    bool commit();
    void discard();
    const std::string& tempPath() const { return temp_; }
    // The permissions commit() gives the file when the target does not exist
    // yet (the umask still applies). Default 0644.
    void setNewFileMode(unsigned mode) { newFileMode_ = mode; }

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    unsigned newFileMode_ = 0644;
};

}  // namespace velloran::platform
