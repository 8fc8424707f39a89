// GIF pictures: the logical screen of the header.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseGif(MediaInfo* info, MediaFile* file, int64_t start);

}  // namespace velloran::media
