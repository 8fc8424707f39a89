// AC-3 elementary streams (also read for ".aac").
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseAc3(MediaInfo* info, MediaFile* file, int64_t start);

constexpr uint64_t kAc3ScanLimit = 5000000;

}  // namespace velloran::media
