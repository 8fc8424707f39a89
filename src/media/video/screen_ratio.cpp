/*
 * Maps a picture size to "4:3", "16:9" or "2.21:1" by its width-to-height ratio; 1920x1080 (1.78)
 * gives "16:9".
 */
#include "media/video/screen_ratio.h"

namespace velloran::media {

const char* screenRatioFor(uint32_t width, uint32_t height) {
    const double ratio = double(width) / double(height ? height : 1);
    if (ratio <= 1.3366666666666667) return "4:3";
    if (ratio <= 1.778888888888889) return "16:9";
    return "2.21:1";
}

}  // namespace velloran::media
