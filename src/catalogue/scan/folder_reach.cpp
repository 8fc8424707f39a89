#include "catalogue/scan/folder_reach.h"

#include <dirent.h>

namespace velloran::catalogue::scan {

bool sharedFolderReachable(const std::string& folder) {
    // opendir fails on a missing folder, on a file, and on a folder without
    // read permission alike.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    closedir(dir);
    return true;
}

std::vector<std::string> unreachableFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const std::string& f : folders) {
        if (!sharedFolderReachable(f)) out.push_back(f);
    }
    return out;
}

}  // namespace velloran::catalogue::scan
