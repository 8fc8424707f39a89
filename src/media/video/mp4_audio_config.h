// The channel count of an MPEG-4 audio ("mp4a") sample entry, from the
// decoder configuration in its "esds" box. ISO files write the entry's own
// channel field as a fixed 2, for mono and 5.1 alike; the audio specific
// configuration carries the real layout.
#pragma once

#include "media/byte_reader.h"

#include <cstddef>
#include <optional>

namespace velloran::media {

// `entry` holds one sound sample entry from its size field on. nullopt when
// it has no readable "esds", or its configuration leaves the channels to a
// program configuration element (channel configuration 0).
std::optional<int> mp4AudioChannels(const ByteReader& entry);

}  // namespace velloran::media
