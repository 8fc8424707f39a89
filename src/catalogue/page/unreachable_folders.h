// The warning the Shared Folder page's status line and the command line give
// when shared folders could not be read by a refresh: their catalogue rows
// were kept (a disk that is not mounted yet must not empty the catalogue).
#pragma once

#include <string>
#include <vector>

namespace velloran::catalogue::page {

// "" when `folders` is empty.
std::string unreachableFoldersWarning(const std::vector<std::string>& folders);

}  // namespace velloran::catalogue::page
