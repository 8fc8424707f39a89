// Why a file could not be replaced by a new copy of itself (written beside it
// and renamed over it): the reason a user can act on, in plain words.
#pragma once

#include <string>

namespace velloran::platform {

// "" when nothing stands in the way that can be seen from outside; otherwise
// one sentence: the file is missing, is not a regular file, is read-only (to
// the caller, or marked so by its owner, which holds even for the
// administrator), its folder cannot be written to, or the disk has no room
// for the copy.
std::string replaceObstacle(const std::string& path);

// True when `path` names an existing regular file (links followed).
bool isRegularFile(const std::string& path);

}  // namespace velloran::platform
