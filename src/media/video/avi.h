// AVI (RIFF form "AVI "): the header lists before the movie data.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseAvi(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kAviRead = 2048;
// Header chunks (avih, strh, strf) are re-read whole up to this size; a
// larger one is skipped without values. Other chunks are skipped unread.
constexpr size_t kAviMaxHeaderChunk = 1 << 16;
// The most chunks walked before the movie data; the walk then ends.
constexpr int kAviMaxChunks = 50000;

}  // namespace velloran::media
