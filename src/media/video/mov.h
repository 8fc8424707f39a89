// QuickTime and MP4: the movie header atoms, plain or zlib-compressed.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseMov(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kMovRead = 51200;
// Atoms whose content is read (moov, mvhd, stsd, stts, cmov) are held whole
// up to this size; a larger one is walked in windows or skipped unread.
constexpr size_t kMovMaxAtomRead = 16 << 20;
// A compressed movie header claiming more than this is not inflated.
constexpr uint32_t kMovMaxInflated = 16 << 20;
// Compressed movie headers inside compressed movie headers: not followed.
constexpr int kMovMaxCmovDepth = 1;
// The most atoms one walk visits.
constexpr int kMovMaxAtoms = 100000;

}  // namespace velloran::media
