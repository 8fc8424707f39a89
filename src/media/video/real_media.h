// RealMedia (".RMF" files): file properties and the stream headers.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

int ParseRealMedia(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kRealMediaRead = 10240;
// Header chunks whose content is read (.RMF, PROP, MDPR) are held whole up to
// this size; larger ones are skipped without values.
constexpr size_t kRealMediaMaxChunk = 1 << 20;
// The header count of the file bounds the walk; so does this.
constexpr uint32_t kRealMediaMaxChunks = 1000;

}  // namespace velloran::media
