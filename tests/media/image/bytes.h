// Byte builders and a parse helper for the picture and video parser tests
// (header-only: each test program folder shares it).
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace velloran::media::fixture {

inline std::string be16(uint16_t v) {
    return {char(v >> 8), char(v)};
}
inline std::string be32(uint32_t v) {
    return be16(uint16_t(v >> 16)) + be16(uint16_t(v));
}
inline std::string be64(uint64_t v) {
    return be32(uint32_t(v >> 32)) + be32(uint32_t(v));
}
inline std::string le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}
inline std::string le32(uint32_t v) {
    return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}
inline std::string zeros(size_t n) {
    return std::string(n, '\0');
}
inline std::string bytes(std::initializer_list<uint8_t> list) {
    return std::string(list.begin(), list.end());
}

// A parse over bytes held in memory, with the record set up and released.
struct Parsed {
    MediaInfo info;
    int code = 0;
    template <typename Fn>
    Parsed(Fn parse, std::string_view data, int64_t start = 0) {
        InitMediaInfo(&info);
        MediaFile file(data);
        code = parse(&info, &file, start);
        position = file.tell();
    }
    ~Parsed() { FreeMediaInfo(&info); }
    std::string text(const char* key) const {
        const char* v = GetMediaString(&info, key);
        return v ? v : "<null>";
    }
    double number(const char* key) const { return GetMediaNumber(&info, key); }
    uint64_t position = 0;
};

inline std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = char(gen() & 0xFF);
    return out;
}

// A temporary folder for tests that need real files; it also points the
// platform layer at a private root.
class Folder {
  public:
    Folder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("velloran-imgvid-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_ / "root");
        setenv("VELLORAN_PLATFORM_ROOT", (path_ / "root").c_str(), 1);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string write(const std::string& name, std::string_view data) const {
        const std::string p = (path_ / name).string();
        std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        return p;
    }
    std::filesystem::path path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace velloran::media::fixture
