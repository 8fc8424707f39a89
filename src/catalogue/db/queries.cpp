/*
 * Answers the catalogue questions of the shared-folder pages, the scanner and the watcher: listing
 * and finding `sharedfolder` rows, counting media rows below a folder or with an exact name, and
 * finding `subfolder` rows. Each query has a form that takes an open connection. Some also have a
 * form that opens the working or published file itself through openOrReport and closes it on
 * return. Folder queries bind the byte range from folderPrefixRange as ?1 and ?2.
 * countFilesPerSharedFolder builds on countMediaUnderFolder to split counts between nested shared
 * folders.
 */
#include "catalogue/db/queries.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"

#include <algorithm>
#include <cstdio>

namespace velloran::catalogue::db {

namespace {

std::vector<SharedFolderRow> readSharedFolders(SqliteRecordset& rs) {
    std::vector<SharedFolderRow> rows;
    // The recordset already holds every row after init, so the count is known before the loop.
    rows.reserve(rs.rowCount());
    while (rs.next()) rows.push_back({rs.getText(0), rs.getText(1)});
    return rows;
}

// Picks the opener by file name: the working copy may be restored from the published file, and the
// published one may be created from the schema. Any other file must already exist. A failure
// prints a second line after the opener's own line.
int openOrReport(SqliteDb& db, const std::string& file) {
    int rc = file == kWorkingCatalogue     ? openWorkingCatalogue(db)
             : file == kPublishedCatalogue ? openPublishedCatalogue(db)
                                           : db.openExisting(file);
    if (rc != 0) std::printf("Open DB failed!\n");
    return rc;
}

}  // namespace

std::vector<SharedFolderRow> listSharedFolders(SqliteDb& db) {
    SqliteRecordset rs;
    rs.init(db, "select * from sharedfolder");
    return readSharedFolders(rs);
}

std::vector<SharedFolderRow> listSharedFolders(const std::string& catalogueFile) {
    SqliteDb db;
    if (openOrReport(db, catalogueFile) != 0) return {};
    return listSharedFolders(db);
}

bool sharedFolderExists(SqliteDb& db, const std::string& fullPath) {
    return queryRowCount(db, "select * from sharedfolder where FullPath=?1", {fullPath}) > 0;
}

bool sharedFolderExists(const std::string& fullPath) {
    SqliteDb db;
    if (openOrReport(db, kWorkingCatalogue) != 0) return false;
    return sharedFolderExists(db, fullPath);
}

int countMediaUnderFolder(SqliteDb& db, Table table, const std::string& folder) {
    FolderPrefixRange range = folderPrefixRange(folder);
    const char* query = nullptr;
    // A table name cannot be a bound parameter, so each table has its own literal text. For "/m/"
    // the range runs from "/m/" up to "/m0", since '/' raised by one is '0'.
    switch (table) {
        case Table::Audio:
            query = "select count(*) FROM audio WHERE Filename >= ?1 AND Filename < ?2";
            break;
        case Table::Video:
            query = "select count(*) FROM video WHERE Filename >= ?1 AND Filename < ?2";
            break;
        case Table::Image:
            query = "select count(*) FROM image WHERE Filename >= ?1 AND Filename < ?2";
            break;
        default:
            return 0;
    }
    return queryScalar(db, query, {range.lowParam(), range.highParam()});
}

std::vector<FolderFileCounts> countFilesPerSharedFolder(SqliteDb& db,
                                                        const std::vector<std::string>& folders) {
    auto under = [&](const std::string& folder) {
        return FolderFileCounts{countMediaUnderFolder(db, Table::Audio, folder),
                                countMediaUnderFolder(db, Table::Video, folder),
                                countMediaUnderFolder(db, Table::Image, folder)};
    };
    // The test is strictly longer, so a folder is never inside itself and a repeated entry of the
    // list is not inside its twin.
    auto inside = [](const std::string& inner, const std::string& outer) {
        return inner.size() > outer.size() && hasFolderPrefix(inner, outer);
    };
    std::vector<FolderFileCounts> counts;
    for (const std::string& folder : folders) {
        FolderFileCounts c = under(folder);
        // The nearest shared folders inside this one own their files (and
        // the folders inside them theirs, already left out of their count).
        std::vector<std::string> nearest;
        for (const std::string& other : folders) {
            if (!inside(other, folder)) continue;
            // Example with /a/, /a/b/ and /a/b/c/: for /a/, the folder /a/b/c/ is skipped because
            // /a/b/ lies between them. So /a/ subtracts only /a/b/, whose own count already
            // includes /a/b/c/.
            bool between = std::any_of(folders.begin(), folders.end(), [&](const std::string& m) {
                return inside(m, folder) && inside(other, m);
            });
            // The find check keeps a folder that is listed twice from being subtracted twice.
            if (!between && std::find(nearest.begin(), nearest.end(), other) == nearest.end()) {
                nearest.push_back(other);
            }
        }
        for (const std::string& inner : nearest) {
            FolderFileCounts i = under(inner);
            c.audio -= i.audio;
            c.video -= i.video;
            c.image -= i.image;
        }
        counts.push_back(c);
    }
    return counts;
}

std::vector<SharedFolderRow> sharedFoldersUnder(SqliteDb& db, const std::string& folder) {
    // The range starts at the folder itself, so a row whose FullPath equals `folder` is included.
    FolderPrefixRange range = folderPrefixRange(folder);
    SqliteRecordset rs;
    rs.init(db,
            "select * FROM sharedfolder WHERE FullPath >= ?1 AND FullPath < ?2 order by PathName",
            {range.lowParam(), range.highParam()});
    return readSharedFolders(rs);
}

int countCatalogueUnderFolder(const std::string& folder) {
    SqliteDb db;
    if (openOrReport(db, kWorkingCatalogue) != 0) return 0;
    int count = 0;
    for (Table t : {Table::Audio, Table::Video, Table::Image})
        count += countMediaUnderFolder(db, t, folder);
    // Adds the shared folders at or below `folder`, so an already shared folder counts even when
    // it holds no media rows.
    count += static_cast<int>(sharedFoldersUnder(db, folder).size());
    return count;
}

int countFile(SqliteDb& db, Table table, const std::string& filename) {
    switch (table) {
        case Table::Audio:
            return queryScalar(db, "select count(*) FROM audio WHERE Filename = ?1", {filename});
        case Table::Video:
            return queryScalar(db, "select count(*) FROM video WHERE Filename = ?1", {filename});
        case Table::Image:
            return queryScalar(db, "select count(*) FROM image WHERE Filename = ?1", {filename});
        default:
            return 0;
    }
}

bool publishedHasFile(const std::string& filename) {
    SqliteDb db;
    if (openOrReport(db, kPublishedCatalogue) != 0) return false;
    int count = 0;
    // A file listed in several tables adds once per table; only a nonzero total matters.
    for (Table t : {Table::Audio, Table::Video, Table::Image}) count += countFile(db, t, filename);
    return count > 0;
}

int countSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name) {
    return queryScalar(db,
                       "select count(*) FROM subfolder WHERE ParentDir = ?1 and subfoldername = ?2",
                       {parentDir, name});
}

bool publishedHasSubfolder(const std::string& parentDir, const std::string& name) {
    SqliteDb db;
    if (openOrReport(db, kPublishedCatalogue) != 0) return false;
    return countSubfolder(db, parentDir, name) > 0;
}

}  // namespace velloran::catalogue::db
