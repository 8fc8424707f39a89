#include "media/media_file.h"

#include "platform/dir.h"
#include "platform/file_replace.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace velloran::media {

bool MediaFile::open(const std::string& path) {
    close();
    // Only regular files: a folder is no file, and a FIFO would block the
    // scan, the list fill or the probe in the open.
    file_ = platform::openRegularFile(path, "rb");
    if (!file_) return false;
    // The parsers read small windows at scattered offsets: a stdio buffer
    // would only double the copying.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    path_ = path;
    return true;
}

bool MediaFile::identify(platform::FileIdentity& out) const {
    return file_ && platform::identifyStream(file_, out);
}

void MediaFile::openMemory(std::string_view memory) {
    close();
    memory_ = memory;
    memoryOpen_ = true;
    sizeKnown_ = true;
    size_ = memory.size();
}

void MediaFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    memoryOpen_ = false;
    memory_ = {};
    path_.clear();
    pos_ = filePos_ = 0;
    sizeKnown_ = false;
    size_ = 0;
}

bool MediaFile::size(uint64_t& out) {
    if (!isOpen()) return false;
    if (!sizeKnown_) {
        if (std::fseek(file_, 0, SEEK_END) != 0) return false;
        long end = std::ftell(file_);
        if (end < 0) return false;
        size_ = uint64_t(end);
        sizeKnown_ = true;
        filePos_ = size_;
    }
    out = size_;
    return true;
}

bool MediaFile::seek(uint64_t pos) {
    if (!isOpen()) return false;
    if (pos > uint64_t(std::numeric_limits<long>::max())) return false;
    pos_ = pos;
    return true;
}

size_t MediaFile::read(void* buffer, size_t n) {
    if (!isOpen() || n == 0) return 0;
    if (memoryOpen_) {
        if (pos_ >= memory_.size()) return 0;
        size_t take = std::min<uint64_t>(n, memory_.size() - pos_);
        std::memcpy(buffer, memory_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    if (filePos_ != pos_) {
        if (std::fseek(file_, long(pos_), SEEK_SET) != 0) return 0;
        filePos_ = pos_;
    }
    size_t got = std::fread(buffer, 1, n, file_);
    if (got < n) std::clearerr(file_);
    pos_ += got;
    filePos_ = pos_;
    return got;
}

size_t FileWindow::load(uint64_t pos, size_t n) {
    position_ = pos;
    length_ = 0;
    n = std::min(n, capacity_);
    // Never allocate for bytes the file does not have.
    uint64_t total = 0;
    if (file_.size(total)) n = size_t(std::min<uint64_t>(n, pos < total ? total - pos : 0));
    if (allocated_ < n) {
        buffer_.reset();  // the old bytes are read again: nothing to keep
        allocated_ = 0;
        try {
            buffer_ = std::make_unique_for_overwrite<uint8_t[]>(n);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return 0;
        }
        allocated_ = n;
    }
    length_ = file_.readAt(pos, buffer_.get(), n);
    return length_;
}

}  // namespace velloran::media
