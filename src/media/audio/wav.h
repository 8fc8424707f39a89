// RIFF and RIFX WAVE.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseWav(MediaInfo* info, MediaFile* file, int64_t start);

constexpr int kWavMaxChunks = 10;
// A chunk other than "data" is read whole into the window; larger ones are
// skipped unread (their content is never needed beyond "fmt " and "fact").
constexpr size_t kWavMaxWindow = 1 << 20;

}  // namespace velloran::media
