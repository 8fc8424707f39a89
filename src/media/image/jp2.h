// JPEG 2000: JP2 box files and raw codestreams.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

// Size and depth from the image header box ("ihdr") of a JP2 file, or from
// the image and tile size segment (SIZ) of a codestream.
int ParseJp2(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kJp2Read = 2048;
// Boxes and segments are re-read whole only up to this size: the ones whose
// content is used (ihdr, SIZ) are far smaller, the rest are only skipped.
constexpr size_t kJp2MaxRead = 1 << 18;
// The walk gives up once the window starts past this position.
constexpr uint64_t kJp2ScanLimit = 99999;

}  // namespace velloran::media
