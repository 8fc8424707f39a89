// The catalogue queries of the shared-folder code, the scanner and the
// watcher. Values are bound; folder arguments end with a separator.
#pragma once

#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/tables.h"

#include <string>
#include <vector>

namespace velloran::catalogue::db {

// "select * from sharedfolder": PathName and FullPath of every row, in table
// order.
std::vector<SharedFolderRow> listSharedFolders(SqliteDb& db);
// The same on a file of its own (kPublishedCatalogue at page start); empty
// when it cannot be opened.
std::vector<SharedFolderRow> listSharedFolders(const std::string& catalogueFile);

// Whether a `sharedfolder` row with exactly this FullPath exists.
bool sharedFolderExists(SqliteDb& db, const std::string& fullPath);
bool sharedFolderExists(const std::string& fullPath);  // working copy

// Rows of `audio`, `video` or `image` whose Filename starts with `folder`.
int countMediaUnderFolder(SqliteDb& db, Table table, const std::string& folder);
// The files of each of `folders` (shared folders, with trailing separators),
// audio, video and pictures: every file counts once, under the innermost of
// the folders that holds it (a shared folder inside another one takes its
// files from the outer one's count).
struct FolderFileCounts {
    int audio = 0;
    int video = 0;
    int image = 0;
};
std::vector<FolderFileCounts> countFilesPerSharedFolder(SqliteDb& db,
                                                        const std::vector<std::string>& folders);
// `sharedfolder` rows whose FullPath starts with `folder`, ordered by PathName.
std::vector<SharedFolderRow> sharedFoldersUnder(SqliteDb& db, const std::string& folder);
// The folder check of Add: media rows of the three tables below `folder` plus
// the shared folders below it, on the working copy (0 when it cannot be
// opened, after "Open DB failed!\n").
int countCatalogueUnderFolder(const std::string& folder);

// Rows of `audio`, `video` or `image` whose Filename is exactly `filename`.
int countFile(SqliteDb& db, Table table, const std::string& filename);
// Whether the published file lists this file in any of the three tables.
bool publishedHasFile(const std::string& filename);

// `subfolder` rows with exactly this parent and name.
int countSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name);
// Whether the published file has this `subfolder` row.
bool publishedHasSubfolder(const std::string& parentDir, const std::string& name);

}  // namespace velloran::catalogue::db
