// Whether a shared folder can be walked at all. A folder that is missing (a
// disk not mounted yet, a network share that is down) or that cannot be
// listed is not an empty folder: a refresh keeps its catalogue rows as they
// are, until it is back or the user deletes it.
#pragma once

#include <string>
#include <vector>

namespace velloran::catalogue::scan {

// True when `folder` is a folder this process can list.
bool sharedFolderReachable(const std::string& folder);

// The folders of `folders` that cannot be walked, in their order.
std::vector<std::string> unreachableFolders(const std::vector<std::string>& folders);

}  // namespace velloran::catalogue::scan
