// FORM/AIFF (uncompressed).
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseAiff(MediaInfo* info, MediaFile* file, int64_t start);

// Most chunks parseAiff walks before giving up with a read error.
constexpr int kAiffMaxChunks = 10000;

}  // namespace velloran::media
