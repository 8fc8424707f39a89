// TIFF pictures, and the EXIF block of a JPEG (a TIFF header and its IFDs).
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

// Width, height, sample depth, camera make and model from the first IFD, and
// the photo values from the EXIF IFD it points to.
int ParseTiff(MediaInfo* info, MediaFile* file, int64_t start);

// Bytes read at the header and at each IFD.
constexpr size_t kTiffHeaderRead = 100;
constexpr size_t kTiffIfdRead = 2048;

}  // namespace velloran::media
