// The subtitle files the video list looks for beside each video.
#pragma once

#include <span>
#include <string>

namespace velloran::browser {

// For a video path: the extensions (upper-cased, separated by one blank) of
// the files base + "." + extension that exist, where base is the path up to
// its last "."; the extensions are tried in table order up to the first empty
// entry. "<N/A>" when none exists; "" when the path has no "." at all.
std::string subtitleText(std::span<const std::string> extensions, const std::string& videoPath);

}  // namespace velloran::browser
