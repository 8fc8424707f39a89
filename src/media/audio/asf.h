// ASF (".wma", ".wmv", ".asf"): the header object and its sub-objects.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

#include <cstdint>
#include <string_view>

namespace velloran::media {

int ParseAsf(MediaInfo* info, MediaFile* file, int64_t start);
int ParseWma(MediaInfo* info, MediaFile* file, int64_t start);
int ParseWmv(MediaInfo* info, MediaFile* file, int64_t start);

// Applies one extended content descriptor (name already decoded to ASCII, at
// most 16 characters; value as stored). Returns 1 for "WM/NapsterHeader".
int ApplyAsfDescriptor(MediaInfo* info, std::string_view name, std::string_view value,
                       uint16_t valueType);

// Caps on what the file controls.
constexpr size_t kAsfMaxObjectBuffer = 16 << 20;
constexpr uint32_t kAsfMaxObjects = 10000;
constexpr uint32_t kAsfMaxCodecEntries = 1000;

}  // namespace velloran::media
