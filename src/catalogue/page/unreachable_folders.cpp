/*
 * Builds the warning shown when a refresh could not read some shared folders. An empty list gives
 * the empty string. One folder gives a sentence naming it. Several give their count, then the
 * comma-joined names.
 */
#include "catalogue/page/unreachable_folders.h"

namespace velloran::catalogue::page {

std::string unreachableFoldersWarning(const std::vector<std::string>& folders) {
    if (folders.empty()) return {};
    std::string names;
    // A separator goes only between names, so {"/a","/b"} gives "/a, /b".
    for (const std::string& f : folders) names += (names.empty() ? "" : ", ") + f;
    if (folders.size() == 1) {
        return "Warning: the shared folder " + names +
               " is missing or cannot be read; its files stay in the catalogue until it is back "
               "or deleted";
    }
    return "Warning: " + std::to_string(folders.size()) +
           " shared folders are missing or cannot be read (" + names +
           "); their files stay in the catalogue until they are back or deleted";
}

}  // namespace velloran::catalogue::page
