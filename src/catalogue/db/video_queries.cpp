/*
 * Reads every video's full path in title order; a failed query leaves the recordset without rows,
 * so the list comes back empty.
 */
#include "catalogue/db/video_queries.h"

#include "catalogue/db/sqlite_recordset.h"

namespace velloran::catalogue::db {

std::vector<std::string> listVideoFilenames(SqliteDb& db) {
    std::vector<std::string> names;
    SqliteRecordset rs;
    rs.init(db, "select filename from video order by title");
    names.reserve(static_cast<size_t>(rs.rowCount()));
    while (rs.next()) names.push_back(rs.getText(0));
    return names;
}

}  // namespace velloran::catalogue::db
