// PNG pictures: the IHDR chunk.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParsePng(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kPngRead = 2048;
// IHDR is the first chunk of a PNG; a walk this long has met only junk.
constexpr int kPngMaxChunks = 10000;

}  // namespace velloran::media
