// The local time at the start of the lines that watch and serve print, so
// that a log kept of them says when each thing happened.
#pragma once

#include <string>

namespace velloran::cli {

// "2026-12-13 05:07:31" (local time).
std::string timestampNow();

}  // namespace velloran::cli
