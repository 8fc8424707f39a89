// Ogg Vorbis: identification and comment headers, length from the last page.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseOgg(MediaInfo* info, MediaFile* file, int64_t start);
void ParseOggDuration(MediaInfo* info, MediaFile* file);

constexpr uint64_t kOggTailSearch = 8500;
constexpr int kOggMaxTailPages = 10000;
// The comment header is read across its segments and pages up to this many
// bytes (tags that lie beyond, after a large embedded picture, are not seen)
// and over at most this many pages.
constexpr size_t kOggMaxCommentBytes = 1 << 20;
constexpr int kOggMaxCommentPages = 256;

}  // namespace velloran::media
