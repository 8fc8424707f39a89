// Ogg Vorbis: identification and comment headers, length from the last page.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseOgg(MediaInfo* info, MediaFile* file, int64_t start);
void ParseOggDuration(MediaInfo* info, MediaFile* file);

constexpr uint64_t kOggTailSearch = 8500;
constexpr int kOggMaxTailPages = 10000;

}  // namespace velloran::media
