// Matching the rows of a folder and everything below it.
//
// A folder path ends with a separator, so "every path below /media/Music/" is
// "every path that starts with /media/Music/": byte for byte, with the exact
// letter case, '%' and '_' being ordinary characters. It is expressed as a
// range over the column's binary order, which SQLite answers from an index:
//
//     Filename >= ?1 AND Filename < ?2
//
// with ?1 the prefix and ?2 its upper bound (bind both with bindFolderPrefix
// or take them from folderPrefixRange). "/media/Music/" therefore matches
// "/media/Music/Live/a.mp3" but never "/media/Musical/", "/media/music/" or
// "/media/axb/" for "/media/a_b/".
#pragma once

#include "catalogue/db/sqlite_db.h"

#include <string>
#include <string_view>

namespace velloran::catalogue::db {

struct FolderPrefixRange {
    std::string low;         // the prefix itself
    std::string high;        // the least text greater than every text with the prefix
    bool unbounded = false;  // no such text (the prefix is empty or all 0xFF bytes)

    // The upper bound as a bound value: text, or, when unbounded, an empty
    // blob (SQLite orders every text before every blob).
    SqlParam highParam() const { return unbounded ? SqlParam::blob({}) : SqlParam(high); }
    SqlParam lowParam() const { return SqlParam(low); }
};

FolderPrefixRange folderPrefixRange(std::string_view prefix);

// The condition text for a column: "<column> >= ?<n> AND <column> < ?<n+1>".
std::string prefixCondition(std::string_view column, int firstParam = 1);

// True when `path` starts with `prefix` (the same test in C++).
bool hasFolderPrefix(std::string_view path, std::string_view prefix);

}  // namespace velloran::catalogue::db
