// Reading the `errorinfo` table: the files that a scan or the change watcher
// left out of the catalogue, or whose tags could not be read, with the reason
// in words. The Shared Folder page's error information dialog and
// `velloran-cli errors` show it.
#pragma once

#include "catalogue/db/sqlite_db.h"

#include <string>
#include <vector>

namespace velloran::catalogue::db {

struct ErrorInfoRow {
    std::string filename;  // full path of the file or folder
    std::string message;
    std::string parentDir;
    std::string sharedRoot;
};

// The rows whose file lies below `folder` (a path with a trailing separator),
// or every row when `folder` is empty; ordered by file name.
std::vector<ErrorInfoRow> listErrorInfo(SqliteDb& db, const std::string& folder);
// The same from a catalogue file (the published one for the page and the
// command line); empty when it cannot be opened.
std::vector<ErrorInfoRow> listErrorInfo(const std::string& catalogueFile,
                                        const std::string& folder);

}  // namespace velloran::catalogue::db
