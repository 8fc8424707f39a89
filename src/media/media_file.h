// The file a parser reads: an open file (read-only) or a span of memory (the
// fuzzers and tests), with a position, positioned reads and a size. Parsers
// take (record, file, start offset) and leave the file at the start offset.
#pragma once

#include "media/byte_reader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::platform {
struct FileIdentity;
}

namespace velloran::media {

class MediaFile {
  public:
    MediaFile() = default;
    explicit MediaFile(std::string_view memory) { openMemory(memory); }
    ~MediaFile() { close(); }
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Opens `path` for reading. False when it cannot be opened.
    bool open(const std::string& path);
    // Reads from `memory`, which must outlive the handle.
    void openMemory(std::string_view memory);
    void close();
    bool isOpen() const { return file_ != nullptr || memoryOpen_; }
    const std::string& path() const { return path_; }
    // Which file was opened and in which version (false for memory).
    bool identify(platform::FileIdentity& out) const;

    // File size in bytes; false when it cannot be taken.
    bool size(uint64_t& out);
    // Moves the position; false on failure (the position is then unchanged).
    bool seek(uint64_t pos);
    uint64_t tell() const { return pos_; }
    // Reads up to `n` bytes at the position and advances; returns the count.
    size_t read(void* buffer, size_t n);
    // seek + read.
    size_t readAt(uint64_t pos, void* buffer, size_t n) { return seek(pos) ? read(buffer, n) : 0; }

  private:
    std::FILE* file_ = nullptr;
    bool memoryOpen_ = false;
    std::string_view memory_;
    std::string path_;
    uint64_t pos_ = 0;
    uint64_t filePos_ = 0;  // where the stdio stream is (to skip needless seeks)
    bool sizeKnown_ = false;
    uint64_t size_ = 0;
};

// Restores the file position when a parser returns, whatever the path.
class PositionRestorer {
  public:
    PositionRestorer(MediaFile& file, uint64_t pos) : file_(file), pos_(pos) {}
    ~PositionRestorer() { file_.seek(pos_); }
    PositionRestorer(const PositionRestorer&) = delete;
    PositionRestorer& operator=(const PositionRestorer&) = delete;

  private:
    MediaFile& file_;
    uint64_t pos_;
};

// A window of a file held in memory, at most `capacity` bytes (a named cap per
// parser). load() fills it from a file position; reads go through bytes().
class FileWindow {
  public:
    FileWindow(MediaFile& file, size_t capacity) : file_(file), capacity_(capacity) {}

    // Loads up to `n` bytes (clamped to the capacity) from `pos`; returns the
    // number loaded. A failed allocation sets outOfMemory().
    size_t load(uint64_t pos, size_t n);
    ByteReader bytes() const { return ByteReader(buffer_.get(), length_); }
    uint64_t position() const { return position_; }
    size_t length() const { return length_; }
    size_t capacity() const { return capacity_; }
    bool outOfMemory() const { return outOfMemory_; }

  private:
    MediaFile& file_;
    size_t capacity_;
    // Left uninitialised: every load overwrites what it exposes.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t allocated_ = 0;
    uint64_t position_ = 0;
    size_t length_ = 0;
    bool outOfMemory_ = false;
};

}  // namespace velloran::media
