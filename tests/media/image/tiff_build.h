// TIFF and EXIF blocks built in code.
#pragma once

#include "media/image/bytes.h"

#include <vector>

namespace velloran::media::fixture {

struct TiffField {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::string value;  // the value's bytes in the file's byte order
};

inline std::string u16(bool be, uint16_t v) {
    return be ? be16(v) : le16(v);
}
inline std::string u32(bool be, uint32_t v) {
    return be ? be32(v) : le32(v);
}
inline TiffField shortField(bool be, uint16_t tag, uint16_t v) {
    return {tag, 3, 1, u16(be, v)};
}
inline TiffField asciiField(uint16_t tag, std::string text) {
    text.push_back('\0');
    return {tag, 2, uint32_t(text.size()), text};
}
inline TiffField rationalField(bool be, uint16_t tag, uint32_t num, uint32_t den,
                               uint16_t type = 5) {
    return {tag, type, 1, u32(be, num) + u32(be, den)};
}

// A TIFF header, its first IFD and (when `exif` is not empty) an EXIF IFD;
// values of more than 4 bytes go to a data area after the IFDs, preceded by
// `gap` bytes of padding. The EXIF pointer is the first IFD's last entry.
inline std::string tiffBlock(bool be, std::vector<TiffField> first,
                             const std::vector<TiffField>& exif = {}, size_t gap = 0) {
    const uint32_t firstSize = uint32_t(2 + 12 * (first.size() + (exif.empty() ? 0 : 1)) + 4);
    const uint32_t exifAt = 8 + firstSize;
    const uint32_t exifSize = exif.empty() ? 0 : uint32_t(2 + 12 * exif.size() + 4);
    uint32_t dataAt = exifAt + exifSize + uint32_t(gap);
    std::string data;
    auto ifd = [&](const std::vector<TiffField>& fields, std::string extraEntry) {
        std::string out = u16(be, uint16_t(fields.size() + (extraEntry.empty() ? 0 : 1)));
        for (const TiffField& f : fields) {
            out += u16(be, f.tag) + u16(be, f.type) + u32(be, f.count);
            if (f.value.size() <= 4) {
                out += f.value + zeros(4 - f.value.size());
            } else {
                out += u32(be, dataAt + uint32_t(data.size()));
                data += f.value;
            }
        }
        return out + extraEntry + zeros(4);
    };
    std::string pointer;
    if (!exif.empty()) pointer = u16(be, 0x8769) + u16(be, 4) + u32(be, 1) + u32(be, exifAt);
    std::string out = std::string(be ? "MM" : "II") + u16(be, 42) + u32(be, 8);
    out += ifd(first, pointer);
    if (!exif.empty()) out += ifd(exif, {});
    return out + zeros(gap) + data;
}

// JPEG pieces.
inline std::string jpegSegment(uint8_t marker, std::string_view body) {
    return std::string("\xFF") + char(marker) + be16(uint16_t(body.size() + 2)) + std::string(body);
}
inline std::string jpegFrame(uint8_t marker, uint16_t width, uint16_t height, uint8_t components,
                             uint8_t precision = 8) {
    std::string body =
        std::string(1, char(precision)) + be16(height) + be16(width) + char(components);
    for (uint8_t c = 0; c < components; ++c) body += bytes({uint8_t(c + 1), 0x11, 0});
    return jpegSegment(marker, body);
}
inline std::string jpeg(const std::vector<std::string>& segments) {
    std::string out = "\xFF\xD8";
    for (const std::string& s : segments) out += s;
    return out + "\xFF\xD9";
}
inline std::string exifSegment(const std::string& tiff) {
    return jpegSegment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

}  // namespace velloran::media::fixture
