// MPEG-1/2/2.5 audio (layers I-III) with Xing/VBRI headers and ID3 tags.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseMpegAudio(MediaInfo* info, MediaFile* file, int64_t start);

// Scans stop once the buffer's file position passes this.
constexpr uint64_t kMpegAudioScanLimit = 5000000;

}  // namespace velloran::media
