// JPEG pictures (with the EXIF block read through ParseTiff).
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

// Size and depth from the first baseline or progressive frame header.
int ParseJpeg(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kJpegRead = 2048;
// A marker segment is at most 65535 + 2 bytes, so this window holds any.
constexpr size_t kJpegMaxSegment = 65535 + 2;
// EXIF blocks read per picture (a file may repeat the segment).
constexpr int kJpegMaxExifBlocks = 16;
// The walk gives up once the window starts this far into the file.
constexpr uint64_t kJpegScanLimit = 100000;

}  // namespace velloran::media
