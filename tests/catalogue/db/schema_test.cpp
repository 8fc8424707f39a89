// The shipped catalogue: the schema built into the program is the shipped
// file's, the six tables have their columns in order, a missing published
// file is created from it, and the path lookups run on indexes.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/publish/publish.h"
#include "catalogue/support/catalogue_folder.h"

#include <gtest/gtest.h>

namespace velloran::catalogue {
namespace {

using namespace db;
using testing::fileBytes;
using testing::queryAll;
namespace fs = std::filesystem;

TEST(CatalogueSchema, BuiltInSchemaIsTheShippedFile) {
    // Byte-for-byte comparison: an edit to catalogue.sql must be matched in the built-in schema
    // text, and the reverse.
    EXPECT_EQ(std::string(catalogueSchema()), fileBytes(VELLORAN_RES_DIR "/catalogue.sql"));
}

class SchemaTest : public testing::CatalogueFolderTest {};

TEST_F(SchemaTest, SixTablesWithTheirColumnsInOrder) {
    struct TableColumns {
        const char* table;
        std::vector<std::string> columns;  // name:kind (I integer, T text)
    };
    const TableColumns expected[] = {
        {"audio",
         {"Title:T", "AudioInfo:I", "Genre:T", "Artist:T", "Album:T", "ParentDir:T", "Filename:T",
          "SharedRoot:T"}},
        {"video",
         {"Title:T", "VideoInfo:I", "VideoClass:T", "VideoInfo2:I", "VideoInfo3:I", "ParentDir:T",
          "Filename:T", "SharedRoot:T"}},
        {"image",
         {"Title:T", "ImageInfo1:I", "ImageInfo2:I", "ImageInfo3:I", "ImageClass:T", "ParentDir:T",
          "Filename:T", "SharedRoot:T"}},
        {"sharedfolder", {"PathName:T", "FullPath:T", "FolderFlag:I"}},
        {"subfolder", {"ParentDir:T", "SubFolderName:T", "SharedRoot:T"}},
        {"errorinfo", {"Filename:T", "ErrorMessage:T", "ParentDir:T", "SharedRoot:T"}},
    };
    SqliteDb db;
    ASSERT_EQ(openPublishedCatalogue(db), 0);
    for (const auto& t : expected) {
        std::vector<std::string> got;
        // table_info gives one row per column in declared order; field 1 is the name and field 2
        // the declared type, and any type other than INTEGER is recorded as T.
        for (auto& row : queryAll(db, std::string("PRAGMA table_info(") + t.table + ")")) {
            got.push_back(row[1] + ":" + (row[2] == "INTEGER" ? "I" : "T"));
        }
        EXPECT_EQ(got, t.columns) << t.table;
    }
    // Six in all, so a table added to the published file without an entry above fails here.
    EXPECT_EQ(queryScalar(db, "select count(*) from sqlite_master where type = 'table'"), 6);
}

TEST_F(SchemaTest, MissingPublishedFileIsCreatedEmptyFromTheSchema) {
    // Both files are removed so the take-back below has to create the published file itself.
    ASSERT_TRUE(fs::remove(kPublishedCatalogue));
    ASSERT_TRUE(fs::remove(kWorkingCatalogue));

    // Taking the published file back creates it first, so the working copy
    // has every table (not an empty file).
    ASSERT_EQ(publish::takeBackPublishedCatalogue(), publish::kPublished);
    // Each file is read afresh through column0 and must hold six tables and pass SQLite's
    // integrity check.
    for (const char* file : {kPublishedCatalogue, kWorkingCatalogue}) {
        EXPECT_EQ(testing::column0(file, "select count(*) from sqlite_master where type='table'"),
                  std::vector<std::string>{"6"})
            << file;
        EXPECT_EQ(testing::column0(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    EXPECT_FALSE(createEmptyCatalogue(kPublishedCatalogue));  // never over an existing file

    // Opening a missing working copy takes it back from the published file
    // rather than starting from nothing.
    {
        SqliteDb w;
        ASSERT_EQ(openWorkingCatalogue(w), 0);
        // The inner block closes this connection before publishing.
        ASSERT_EQ(insertSharedFolder(w, "m", "/m/"), 0);
    }
    ASSERT_EQ(publish::publishCatalogue(), publish::kPublished);
    // The working copy is removed after publishing; reopening it must bring back the sharedfolder
    // row from the published file, giving 1 instead of 0.
    fs::remove(kWorkingCatalogue);
    SqliteDb w;
    ASSERT_EQ(openWorkingCatalogue(w), 0);
    EXPECT_EQ(queryScalar(w, "select count(*) from sharedfolder"), 1);
    // A synchronous value of 0 is SQLite's OFF setting.
    EXPECT_EQ(queryScalar(w, "PRAGMA synchronous"), 0);  // a scratch copy: no flushes
}

TEST_F(SchemaTest, PathLookupsAndGroupsRunOnIndexes) {
    // Each statement shape below must be served by an index.
    const char* queries[] = {
        "DELETE FROM audio WHERE Filename >= ?1 AND Filename < ?2",
        "DELETE FROM image WHERE Filename = ?1",
        "DELETE FROM video WHERE SharedRoot = ?1",
        "DELETE FROM subfolder WHERE ParentDir >= ?1 AND ParentDir < ?2",
        "DELETE FROM errorinfo WHERE SharedRoot = ?1",
        "DELETE FROM subfolderisempty WHERE SubfolderPath >= ?1 AND SubfolderPath < ?2",
        "select count(*) from subfolderisempty where SubfolderPath = ?1 and SharedRoot = ?2",
        "DELETE FROM subfolderisempty WHERE SharedRoot = ?1",
        "select count(*) FROM subfolder WHERE ParentDir = ?1 and subfoldername = ?2",
        "select * from sharedfolder where FullPath = ?1",
        "select filename from audio where ParentDir = ?1 order by title",
        "select genre from audio group by genre order by genre",
        "select artist from audio group by artist order by artist",
        "select album from audio group by album order by album",
    };
    SqliteDb db;
    ASSERT_EQ(openWorkingCatalogue(db), 0);
    for (const char* q : queries) {
        std::string plan;
        const std::string query = std::string("EXPLAIN QUERY PLAN ") + q;
        // Placeholders get dummy values so a plan can be built; "?2" is checked first because a
        // query with ?2 also contains ?1.
        auto rows = query.find("?2") != std::string::npos   ? queryAll(db, query, {"a", "b"})
                    : query.find("?1") != std::string::npos ? queryAll(db, query, {"a"})
                                                            : queryAll(db, query);
        // The last column of each plan row is its detail text, joined with "; " for the failure
        // message.
        for (auto& row : rows) plan += row.back() + "; ";
        EXPECT_NE(plan.find("INDEX"), std::string::npos) << q << " -> " << plan;
        // A TEMP B-TREE step means SQLite sorts or groups in a scratch tree, so an ORDER BY or
        // GROUP BY not covered by an index fails here.
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << q << " -> " << plan;
    }
}

}  // namespace
}  // namespace velloran::catalogue
