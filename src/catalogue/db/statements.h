// Every change the control panel makes to the catalogue, one named operation
// each. Values are always bound. Folder arguments end with a separator.
//
// Two forms: the one taking a SqliteDb runs on the caller's connection (a scan
// job keeps one connection and batches in a SqliteTransaction); the one
// without opens the working copy "./rereva.dll" (or the named file) on a
// connection of its own, runs, and closes. Operations return the SQLite result
// code of their last failing statement, 0 when all succeeded, or 1 when the
// file could not be opened (after "Open DB failed!\n").
#pragma once

#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/tables.h"

#include <string>
#include <vector>

namespace velloran::catalogue::db {

// --- Inserts (caller's connection) ------------------------------------------
int insertAudioRow(SqliteDb& db, const AudioRow& row);
int insertVideoRow(SqliteDb& db, const VideoRow& row);
int insertImageRow(SqliteDb& db, const ImageRow& row);

// The `sharedfolder` row (display name, full path, 0).
int insertSharedFolder(SqliteDb& db, const std::string& pathName, const std::string& fullPath);
int insertSharedFolder(const std::string& pathName, const std::string& fullPath);  // working copy

// The `subfolder` row (parent, name, shared root) unless that parent and name
// are there already: 0 inserted, -1 already there, > 0 a SQLite failure.
int insertSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name,
                    const std::string& sharedRoot);

// One `errorinfo` row: what the walk left out (its full path), why in words,
// its folder and shared root (both with trailing separators). An earlier row
// of the same path is replaced.
int insertErrorInfo(SqliteDb& db, const std::string& filename, const std::string& message,
                    const std::string& parentDir, const std::string& sharedRoot);

// Marks the media kinds a folder holds directly (`subfolderisempty`). With a
// row for the folder and root, the first of video, audio, image whose flag is
// 1 is set to 1 (a flag once 1 is never reset); without one, a row with the
// three flags is inserted.
int markFolderContent(SqliteDb& db, const std::string& sharedRoot, const std::string& subfolderPath,
                      int videoType, int audioType, int imageType);

// Marks a folder's media kinds afresh from the rows of the files directly in
// it (playlists do not count as audio), after some of them went away. A
// shared folder itself (`subfolderPath` equal to `sharedRoot`) holding no
// media loses its row, as a scan never gives it one then.
int recountFolderContent(SqliteDb& db, const std::string& sharedRoot,
                         const std::string& subfolderPath);

// --- Deletes (working copy unless a file is named) ----------------------------
// The rows of every file at any depth below `folder` (Filename starts with
// it) from `audio`, `video`, `image`, then `subfolderisempty` by SubfolderPath,
// in that order.
int deleteMediaUnderFolder(SqliteDb& db, const std::string& folder);
int deleteMediaUnderFolder(const std::string& folder);
// Only the `subfolderisempty` rows whose SubfolderPath starts with `folder`.
int deleteFolderFlagsUnder(SqliteDb& db, const std::string& folder);
int deleteFolderFlagsUnder(const std::string& folder);

// One file's rows by exact Filename from `audio`, `video` and `image`.
int deleteOneFile(SqliteDb& db, const std::string& filename);
int deleteOneFile(const std::string& filename);

// The rows of one table whose SharedRoot is exactly `sharedRoot` (`audio`,
// `video`, `image`, `subfolderisempty`, `subfolder` or `errorinfo`).
int deleteBySharedRoot(SqliteDb& db, Table table, const std::string& sharedRoot);
int deleteBySharedRoot(Table table, const std::string& sharedRoot);
// All six, in the order audio, video, image, subfolderisempty, subfolder, errorinfo.
int deleteAllBySharedRoot(const std::string& sharedRoot);

// The rows of `subfolder` (or `errorinfo`) whose ParentDir starts with `folder`.
int deleteSubfoldersUnder(SqliteDb& db, Table table, const std::string& folder);
int deleteSubfoldersUnder(Table table, const std::string& folder);

// The `subfolder` row with exactly this parent and name.
int deleteOneSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name);
int deleteOneSubfolder(const std::string& parentDir, const std::string& name);

// The `sharedfolder` row whose FullPath is exactly `fullPath`, in the named
// catalogue file (kWorkingCatalogue or kPublishedCatalogue; the published
// file is changed directly here, without the publishing mutex).
int deleteSharedFolder(SqliteDb& db, const std::string& fullPath);
int deleteSharedFolder(const std::string& catalogueFile, const std::string& fullPath);

// --- Clearing (working copy) --------------------------------------------------
// "DELETE FROM AUDIO;" and so on: every row of one table.
int clearTable(SqliteDb& db, Table table);
int clearTable(Table table);
// The clears in the order image, sharedfolder, video, audio, subfolder,
// subfolderisempty, errorinfo (what the walk left out goes with the rows), in
// one transaction on one connection.
int clearWorkingCatalogue(SqliteDb& db);
int clearWorkingCatalogue();
// A refresh of everything while some shared folders cannot be read: every row
// of the seven tables goes except those at or below one of `kept` (folders
// with trailing separators), which stay as they are.
int clearWorkingCatalogueExcept(SqliteDb& db, const std::vector<std::string>& kept);

}  // namespace velloran::catalogue::db
