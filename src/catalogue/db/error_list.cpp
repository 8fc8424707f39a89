/*
 * Lists `errorinfo` rows, either from an open connection or from a catalogue file named by the
 * caller. The connection overload reads every row, or only the rows in a folder's byte range, and
 * copies the four text columns of each row into an ErrorInfoRow.
 */
#include "catalogue/db/error_list.h"

#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/dir.h"

namespace velloran::catalogue::db {

std::vector<ErrorInfoRow> listErrorInfo(SqliteDb& db, const std::string& folder) {
    SqliteRecordset rs;
    if (folder.empty()) {
        rs.init(db,
                "select Filename, ErrorMessage, ParentDir, SharedRoot FROM errorinfo "
                "order by Filename");
    } else {
        FolderPrefixRange range = folderPrefixRange(folder);
        rs.init(db,
                "select Filename, ErrorMessage, ParentDir, SharedRoot FROM errorinfo "
                "WHERE Filename >= ?1 AND Filename < ?2 order by Filename",
                {range.lowParam(), range.highParam()});
    }
    std::vector<ErrorInfoRow> rows;
    while (rs.next()) rows.push_back({rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3)});
    return rows;
}

std::vector<ErrorInfoRow> listErrorInfo(const std::string& catalogueFile,
                                        const std::string& folder) {
    SqliteDb db;
    // The file's existence is checked first because openExisting never creates a file; either
    // failure gives an empty list.
    if (!platform::fileExists(catalogueFile) || db.openExisting(catalogueFile) != 0) return {};
    return listErrorInfo(db, folder);
}

}  // namespace velloran::catalogue::db
