/*
 * Carries out each named catalogue change as bound SQLite statements, in two forms: one runs on
 * the caller's connection, and a wrapper passes the same function to onOwnConnection, which opens
 * the file, wraps the work in a SqliteTransaction and commits. Operations with several statements
 * fold their results through keep, so every statement still runs after a failure and the first
 * failure code is returned. Folder-scoped deletes bind the two bounds of folderPrefixRange as ?1
 * and ?2. Descriptive texts pass through fit before binding, while paths are bound unchanged.
 */
#include "catalogue/db/statements.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/text.h"

#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace velloran::catalogue::db {

namespace {

// A descriptive text as the catalogue keeps it: valid UTF-8, cut to the
// column's size without splitting a character.
std::string fit(std::string_view text, size_t maxBytes) {
    // The text is repaired to valid UTF-8 first so that the cut falls on whole characters;
    // maxBytes comes from the k...Max constants, so a title, for example, is cut to 79 bytes.
    return platform::cutUtf8(platform::toValidUtf8(text), maxBytes);
}

// Keeps the first failure code of a run of statements.
void keep(int& result, int rc) {
    // Only the first non-OK code is stored: folding OK, then 19, then 1 leaves 19.
    if (rc != SQLITE_OK && result == SQLITE_OK) result = rc;
}

// Runs `work` on a connection of its own to `file` in one transaction.
int onOwnConnection(const std::string& file, const std::function<int(SqliteDb&)>& work) {
    SqliteDb db;
    // The two catalogue constants open through their own functions; any other name is opened as a
    // path.
    int opened = file == kWorkingCatalogue     ? openWorkingCatalogue(db)
                 : file == kPublishedCatalogue ? openPublishedCatalogue(db)
                                               : db.open(file);
    // A failed open runs no statement and returns 1.
    if (opened != 0) {
        std::printf("Open DB failed!\n");
        return 1;
    }
    SqliteTransaction transaction(db);
    // commit is called whatever work returned; a failure code from work is returned ahead of the
    // commit's code, so the commit's result shows only when work succeeded.
    int rc = work(db);
    int committed = transaction.commit();
    return rc != SQLITE_OK ? rc : committed;
}

int onWorkingCopy(const std::function<int(SqliteDb&)>& work) {
    return onOwnConnection(kWorkingCatalogue, work);
}

// The statement must have the form "col >= ?1 AND col < ?2"; the range's low and high bounds are
// bound in that order to select the values that start with prefix.
int deleteByPrefix(SqliteDb& db, const char* statement, std::string_view prefix) {
    FolderPrefixRange range = folderPrefixRange(prefix);
    return db.execute(statement, {range.lowParam(), range.highParam()});
}

}  // namespace

const char* tableName(Table table) {
    switch (table) {
        case Table::Audio:
            return "audio";
        case Table::Video:
            return "video";
        case Table::Image:
            return "image";
        case Table::SharedFolder:
            return "sharedfolder";
        case Table::Subfolder:
            return "subfolder";
        case Table::SubfolderIsEmpty:
            return "subfolderisempty";
        case Table::ErrorInfo:
            return "errorinfo";
    }
    // Reached only for a value outside the seven enumerators, such as one cast from an integer.
    return "";
}

// --- Inserts ---------------------------------------------------------------

int insertAudioRow(SqliteDb& db, const AudioRow& row) {
    // Values bind by position, so this list must follow the table's column order; only title,
    // genre, artist and album are cut.
    return db.execute("INSERT INTO audio VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                      {fit(row.title, kTitleMax), row.audioInfo, fit(row.genre, kGenreMax),
                       fit(row.artist, kArtistMax), fit(row.album, kAlbumMax), row.parentDir,
                       row.filename, row.sharedRoot});
}

int insertVideoRow(SqliteDb& db, const VideoRow& row) {
    return db.execute(
        "INSERT INTO video VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
        {fit(row.title, kTitleMax), row.videoInfo, fit(row.videoClass, kVideoClassMax),
         row.videoInfo2, row.videoInfo3, row.parentDir, row.filename, row.sharedRoot});
}

int insertImageRow(SqliteDb& db, const ImageRow& row) {
    return db.execute(
        "INSERT INTO image VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
        {fit(row.title, kTitleMax), row.imageInfo1, row.imageInfo2, row.imageInfo3,
         fit(row.imageClass, kImageClassMax), row.parentDir, row.filename, row.sharedRoot});
}

int insertSharedFolder(SqliteDb& db, const std::string& pathName, const std::string& fullPath) {
    // The third column is always bound as 0.
    return db.execute("INSERT INTO sharedfolder VALUES(?1,?2,?3)",
                      {fit(pathName, kPathNameMax), fullPath, 0});
}

int insertSharedFolder(const std::string& pathName, const std::string& fullPath) {
    return onWorkingCopy([&](SqliteDb& db) { return insertSharedFolder(db, pathName, fullPath); });
}

int insertSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name,
                    const std::string& sharedRoot) {
    // The count and the insert are separate statements; -1 is returned before any write.
    if (countSubfolder(db, parentDir, name) > 0) return -1;
    return db.execute("INSERT INTO subfolder VALUES(?1,?2,?3)", {parentDir, name, sharedRoot});
}

int insertErrorInfo(SqliteDb& db, const std::string& filename, const std::string& message,
                    const std::string& parentDir, const std::string& sharedRoot) {
    // Deleting any earlier row for this path first keeps at most one errorinfo row per Filename; a
    // failed delete returns before the insert.
    int result = db.execute("DELETE FROM errorinfo WHERE Filename = ?1", {filename});
    if (result != 0) return result;
    return db.execute(
        "INSERT INTO errorinfo(Filename, ErrorMessage, ParentDir, SharedRoot) VALUES(?1,?2,?3,?4)",
        {filename, message, parentDir, sharedRoot});
}

int markFolderContent(SqliteDb& db, const std::string& sharedRoot, const std::string& subfolderPath,
                      int videoType, int audioType, int imageType) {
    int rows = queryScalar(
        db, "select count(*) from subfolderisempty where SubfolderPath = ?1 and SharedRoot = ?2;",
        {subfolderPath, sharedRoot});
    if (rows > 0) {
        const char* update = nullptr;
        // Only the first flag equal to 1 is written, checked in the order video, audio, image:
        // with flags 0, 1, 1 only AudioType becomes 1. A flag of 0 never clears a stored 1.
        if (videoType == 1) {
            update =
                "UPDATE subfolderisempty SET VideoType=1 WHERE SubfolderPath = ?1 and SharedRoot "
                "= ?2;";
        } else if (audioType == 1) {
            update =
                "UPDATE subfolderisempty SET AudioType=1 WHERE SubfolderPath = ?1 and SharedRoot "
                "= ?2;";
        } else if (imageType == 1) {
            update =
                "UPDATE subfolderisempty SET ImageType=1 WHERE SubfolderPath = ?1 and SharedRoot "
                "= ?2;";
        }
        // When no flag is 1, no statement runs and the result is success.
        return update ? db.execute(update, {subfolderPath, sharedRoot}) : SQLITE_OK;
    }
    // A new row stores the three flags as given, zeros included.
    return db.execute("INSERT INTO subfolderisempty VALUES(?1,?2,?3,?4,?5);",
                      {sharedRoot, subfolderPath, videoType, audioType, imageType});
}

int recountFolderContent(SqliteDb& db, const std::string& sharedRoot,
                         const std::string& subfolderPath) {
    // Each EXISTS yields 0 or 1, so all three flags are overwritten; the subqueries match on
    // ParentDir alone. substr(Filename, -4) takes the last four characters, so "Mix.M3U" lowers to
    // ".m3u" and does not count as audio.
    int result = db.execute(
        "UPDATE subfolderisempty SET "
        "VideoType = EXISTS(SELECT 1 FROM video WHERE ParentDir = ?1), "
        "AudioType = EXISTS(SELECT 1 FROM audio WHERE ParentDir = ?1 AND "
        "lower(substr(Filename, -4)) NOT IN ('.m3u', '.pls')), "
        "ImageType = EXISTS(SELECT 1 FROM image WHERE ParentDir = ?1) "
        "WHERE SubfolderPath = ?1 AND SharedRoot = ?2;",
        {subfolderPath, sharedRoot});
    // Only the shared folder's own row is removed when all three flags are 0; a subfolder keeps
    // its row with zeros. If the update failed, its code stays the one returned.
    if (subfolderPath == sharedRoot) {
        keep(result, db.execute("DELETE FROM subfolderisempty WHERE SubfolderPath = ?1 AND "
                                "SharedRoot = ?2 AND VideoType = 0 AND AudioType = 0 AND "
                                "ImageType = 0;",
                                {subfolderPath, sharedRoot}));
    }
    return result;
}

// --- Deletes ---------------------------------------------------------------

int deleteMediaUnderFolder(SqliteDb& db, const std::string& folder) {
    // Each delete runs even when an earlier one failed; the folder flags go last.
    int result = SQLITE_OK;
    keep(result,
         deleteByPrefix(db, "DELETE FROM audio WHERE Filename >= ?1 AND Filename < ?2", folder));
    keep(result,
         deleteByPrefix(db, "DELETE FROM video WHERE Filename >= ?1 AND Filename < ?2", folder));
    keep(result,
         deleteByPrefix(db, "DELETE FROM image WHERE Filename >= ?1 AND Filename < ?2", folder));
    keep(result, deleteFolderFlagsUnder(db, folder));
    return result;
}

int deleteMediaUnderFolder(const std::string& folder) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteMediaUnderFolder(db, folder); });
}

int deleteFolderFlagsUnder(SqliteDb& db, const std::string& folder) {
    return deleteByPrefix(
        db, "DELETE FROM subfolderisempty WHERE SubfolderPath >= ?1 AND SubfolderPath < ?2;",
        folder);
}

int deleteFolderFlagsUnder(const std::string& folder) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteFolderFlagsUnder(db, folder); });
}

int deleteOneFile(SqliteDb& db, const std::string& filename) {
    int result = SQLITE_OK;
    keep(result, db.execute("DELETE FROM audio WHERE Filename = ?1", {filename}));
    keep(result, db.execute("DELETE FROM video WHERE Filename = ?1", {filename}));
    keep(result, db.execute("DELETE FROM image WHERE Filename = ?1", {filename}));
    return result;
}

int deleteOneFile(const std::string& filename) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteOneFile(db, filename); });
}

int deleteBySharedRoot(SqliteDb& db, Table table, const std::string& sharedRoot) {
    switch (table) {
        case Table::Audio:
            return db.execute("DELETE FROM audio WHERE SharedRoot = ?1", {sharedRoot});
        case Table::Video:
            return db.execute("DELETE FROM video WHERE SharedRoot = ?1", {sharedRoot});
        case Table::Image:
            return db.execute("DELETE FROM image WHERE SharedRoot = ?1", {sharedRoot});
        case Table::SubfolderIsEmpty:
            return db.execute("DELETE FROM subfolderisempty WHERE SharedRoot = ?1", {sharedRoot});
        case Table::Subfolder:
            return db.execute("DELETE FROM subfolder WHERE SharedRoot = ?1", {sharedRoot});
        case Table::ErrorInfo:
            return db.execute("DELETE FROM errorinfo WHERE SharedRoot = ?1", {sharedRoot});
        case Table::SharedFolder:
            // sharedfolder falls through to SQLITE_MISUSE without running a statement.
            break;
    }
    return SQLITE_MISUSE;  // `sharedfolder` has no SharedRoot
}

int deleteBySharedRoot(Table table, const std::string& sharedRoot) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteBySharedRoot(db, table, sharedRoot); });
}

int deleteAllBySharedRoot(const std::string& sharedRoot) {
    return onWorkingCopy([&](SqliteDb& db) {
        int result = SQLITE_OK;
        // SharedFolder is left out because deleteBySharedRoot refuses it; all six deletes share
        // one transaction on one connection.
        for (Table t : {Table::Audio, Table::Video, Table::Image, Table::SubfolderIsEmpty,
                        Table::Subfolder, Table::ErrorInfo}) {
            keep(result, deleteBySharedRoot(db, t, sharedRoot));
        }
        return result;
    });
}

int deleteSubfoldersUnder(SqliteDb& db, Table table, const std::string& folder) {
    switch (table) {
        case Table::Subfolder:
            return deleteByPrefix(
                db, "DELETE FROM subfolder WHERE ParentDir >= ?1 AND ParentDir < ?2", folder);
        case Table::ErrorInfo:
            return deleteByPrefix(
                db, "DELETE FROM errorinfo WHERE ParentDir >= ?1 AND ParentDir < ?2", folder);
        // Every other table returns SQLITE_MISUSE without running a statement.
        default:
            break;
    }
    return SQLITE_MISUSE;  // only these two are deleted by their parent folder
}

int deleteSubfoldersUnder(Table table, const std::string& folder) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteSubfoldersUnder(db, table, folder); });
}

int deleteOneSubfolder(SqliteDb& db, const std::string& parentDir, const std::string& name) {
    return db.execute("DELETE FROM subfolder WHERE ParentDir = ?1 and subfoldername = ?2",
                      {parentDir, name});
}

int deleteOneSubfolder(const std::string& parentDir, const std::string& name) {
    return onWorkingCopy([&](SqliteDb& db) { return deleteOneSubfolder(db, parentDir, name); });
}

int deleteSharedFolder(SqliteDb& db, const std::string& fullPath) {
    return db.execute("DELETE FROM sharedfolder WHERE FullPath = ?1", {fullPath});
}

int deleteSharedFolder(const std::string& catalogueFile, const std::string& fullPath) {
    // catalogueFile chooses the opener in onOwnConnection: each catalogue constant uses its own,
    // and any other name is opened as a path.
    return onOwnConnection(catalogueFile,
                           [&](SqliteDb& db) { return deleteSharedFolder(db, fullPath); });
}

// --- Clearing --------------------------------------------------------------

int clearTable(SqliteDb& db, Table table) {
    switch (table) {
        case Table::Audio:
            // SQLite table names ignore letter case, so AUDIO names the audio table.
            return db.execute(std::string("DELETE FROM AUDIO;"));
        case Table::Video:
            return db.execute(std::string("DELETE FROM VIDEO;"));
        case Table::Image:
            return db.execute(std::string("DELETE FROM IMAGE;"));
        case Table::SharedFolder:
            return db.execute(std::string("DELETE FROM SHAREDFOLDER;"));
        case Table::Subfolder:
            return db.execute(std::string("DELETE FROM SUBFOLDER;"));
        case Table::SubfolderIsEmpty:
            return db.execute(std::string("DELETE FROM subfolderisempty;"));
        case Table::ErrorInfo:
            return db.execute(std::string("DELETE FROM errorinfo;"));
    }
    // Reached only for a value outside the enumerators.
    return SQLITE_MISUSE;
}

int clearTable(Table table) {
    return onWorkingCopy([&](SqliteDb& db) { return clearTable(db, table); });
}

int clearWorkingCatalogue(SqliteDb& db) {
    int result = SQLITE_OK;
    // What the walk left out goes with the rows (a refresh records it anew).
    for (Table t : {Table::Image, Table::SharedFolder, Table::Video, Table::Audio, Table::Subfolder,
                    Table::SubfolderIsEmpty, Table::ErrorInfo}) {
        // Every table is attempted even after a failure, and the first failing code is returned.
        keep(result, clearTable(db, t));
    }
    return result;
}

int clearWorkingCatalogue() {
    return onWorkingCopy([&](SqliteDb& db) { return clearWorkingCatalogue(db); });
}

int clearWorkingCatalogueExcept(SqliteDb& db, const std::vector<std::string>& kept) {
    int result = SQLITE_OK;
    // The temporary table belongs to this connection; IF NOT EXISTS together with the DELETE after
    // it lets a second call on the same connection start with no ranges.
    keep(result,
         db.execute(std::string("CREATE TEMP TABLE IF NOT EXISTS kept_prefix(low, high);")));
    keep(result, db.execute(std::string("DELETE FROM kept_prefix;")));
    // One low/high row is added per kept folder. When kept is empty, NOT EXISTS holds for every
    // row and all seven tables are emptied.
    for (const std::string& folder : kept) {
        FolderPrefixRange range = folderPrefixRange(folder);
        keep(result, db.execute("INSERT INTO kept_prefix VALUES(?1, ?2);",
                                {range.lowParam(), range.highParam()}));
    }
    // Each table by the column that holds a path below the shared folder.
    static const char* const kTables[][2] = {
        {"image", "Filename"},      {"sharedfolder", "FullPath"},
        {"video", "Filename"},      {"audio", "Filename"},
        {"subfolder", "ParentDir"}, {"subfolderisempty", "SubfolderPath"},
        {"errorinfo", "Filename"},
    };
    for (const auto& t : kTables) {
        // Table and column names come only from kTables, so the assembled text holds no caller
        // value. For kept {"/m/a/"}, a row with Filename "/m/a/x.mp3" falls inside a kept range
        // and stays, while "/m/b/y.mp3" is deleted.
        keep(result, db.execute(std::string("DELETE FROM ") + t[0] +
                                " WHERE NOT EXISTS (SELECT 1 FROM kept_prefix WHERE " + t[0] + "." +
                                t[1] + " >= low AND " + t[0] + "." + t[1] + " < high);"));
    }
    // The drop runs even after a failed delete, so the ranges do not outlive the call.
    keep(result, db.execute(std::string("DROP TABLE IF EXISTS temp.kept_prefix;")));
    return result;
}

}  // namespace velloran::catalogue::db
