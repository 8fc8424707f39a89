// Whether a standard stream is an interactive terminal (progress displays
// are shown only there).
#pragma once

#include <cstdio>

namespace velloran::platform {

bool isTerminal(std::FILE* stream);

}  // namespace velloran::platform
