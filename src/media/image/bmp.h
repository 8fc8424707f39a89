// Windows and OS/2 bitmaps: the file and DIB headers.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseBmp(MediaInfo* info, MediaFile* file, int64_t start);

}  // namespace velloran::media
