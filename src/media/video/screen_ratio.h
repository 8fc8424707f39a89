// The screen ratio text of a picture size, shared by the AVI, QuickTime and
// RealMedia parsers.
#pragma once

#include <cstdint>

namespace velloran::media {

// "4:3" up to 1.3366666666666667, "16:9" up to 1.778888888888889, "2.21:1"
// above; a height of 0 counts as 1.
const char* screenRatioFor(uint32_t width, uint32_t height);

}  // namespace velloran::media
