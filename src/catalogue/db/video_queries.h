// The query of the video index job.
#pragma once

#include "catalogue/db/sqlite_db.h"

#include <string>
#include <vector>

namespace velloran::catalogue::db {

// "select filename from video order by title": every video's full path.
std::vector<std::string> listVideoFilenames(SqliteDb& db);

}  // namespace velloran::catalogue::db
