#include "catalogue/db/folder_prefix.h"

namespace velloran::catalogue::db {

FolderPrefixRange folderPrefixRange(std::string_view prefix) {
    FolderPrefixRange range;
    range.low.assign(prefix);
    // The least text above every extension of the prefix: drop trailing 0xFF
    // bytes and raise the last remaining byte by one. Texts compare as bytes
    // (memcmp, then length), so this holds for any bytes, not only UTF-8.
    std::string high(prefix);
    while (!high.empty() && static_cast<unsigned char>(high.back()) == 0xFF) high.pop_back();
    if (high.empty()) {
        range.unbounded = true;
        return range;
    }
    high.back() = static_cast<char>(static_cast<unsigned char>(high.back()) + 1);
    range.high = std::move(high);
    return range;
}

std::string prefixCondition(std::string_view column, int firstParam) {
    std::string c(column);
    return c + " >= ?" + std::to_string(firstParam) + " AND " + c + " < ?" +
           std::to_string(firstParam + 1);
}

bool hasFolderPrefix(std::string_view path, std::string_view prefix) {
    return path.substr(0, prefix.size()) == prefix;
}

}  // namespace velloran::catalogue::db
