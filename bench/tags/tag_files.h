// Generated MP3 and WMA files for the tag benchmark: varied tags (ID3v2.3,
// ID3v2.4 with UTF-16 and UTF-8 text, ID3v1 only, ASF descriptions), real
// frame headers and a few kilobytes of audio each.
#pragma once

#include <string>

namespace velloran::bench {

std::string makeMp3(int index);
std::string makeWma(int index);

}  // namespace velloran::bench
