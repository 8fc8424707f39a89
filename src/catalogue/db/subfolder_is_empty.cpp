/*
 * Keeps the working copy's subfolderisempty table at one exact definition. ensureSubfolderIsEmpty
 * compares the CREATE text built here with the one sqlite_master stores, keeps the table on a
 * match, and otherwise drops and recreates it before ensuring the indexes.
 */
#include "catalogue/db/subfolder_is_empty.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/text.h"

#include <cstdio>

namespace velloran::catalogue::db {

namespace {

constexpr char kTableName[] = "subfolderisempty";
constexpr size_t kNameBuffer = 128;
constexpr size_t kSqlBuffer = 512;

}  // namespace

std::string subfolderIsEmptyCreateText() {
    // The tabs are part of the compared text, so a different count counts as a changed definition
    // and drops the table.
    const std::string gap(12, '\t');
    return std::string("CREATE TABLE ") + kTableName + "(" + gap + " SharedRoot VARCHAR(512)," +
           gap + " SubfolderPath VARCHAR(768)," + gap + " VideoType INTEGER," + gap +
           " AudioType INTEGER," + gap + " ImageType INTEGER)";
}

int ensureSubfolderIsEmpty() {
    const std::string create = subfolderIsEmptyCreateText();
    SqliteDb db;
    if (openWorkingCatalogue(db) != 0) {
        std::printf("Open DB failed!\n");
        return 0;
    }
    int result = 0;
    SqliteRecordset rs;
    rs.init(db, "select name, sql from sqlite_master where type='table';");
    while (rs.next()) {
        std::string name = rs.getText(0, kNameBuffer);
        if (!platform::equalsIgnoreCase(name, kTableName)) continue;
        std::string stored = rs.getText(1, kSqlBuffer);
        // Only letter case may differ; any other difference drops the table with its rows, and a
        // result of 0 creates it again below.
        if (platform::equalsIgnoreCase(stored, create)) {
            result = 1;
        } else {
            db.execute(std::string("DROP TABLE ") + kTableName + ";");
        }
        break;
    }
    rs.free();
    if (result == 0) db.execute(create);
    // Older catalogues (and a table just created) get the indexes that the
    // path lookups and deletes rely on for speed.
    ensureCatalogueIndexes(db);
    db.close();
    return result;
}

}  // namespace velloran::catalogue::db
