// The page-start check of `subfolderisempty`: the exact definition keeps the
// table's rows, any other text (even in white space only) has it dropped and
// re-created empty; letter case does not count.
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/support/catalogue_folder.h"
#include "platform/text.h"

#include <gtest/gtest.h>

namespace velloran::catalogue {
namespace {

using namespace db;

class SubfolderIsEmptyTest : public testing::CatalogueFolderTest {
  protected:
    // Replaces the working copy's table with one created by `create` (none
    // when empty) holding one row.
    void defineTable(const std::string& create) {
        SqliteDb db;
        ASSERT_EQ(openWorkingCatalogue(db), 0);
        db.execute(std::string("DROP TABLE IF EXISTS subfolderisempty;"));
        if (create.empty()) return;
        ASSERT_EQ(db.execute(create), 0);
        ASSERT_EQ(db.execute(
                      std::string("INSERT INTO subfolderisempty VALUES('/m/', '/m/a/', 0, 1, 0);")),
                  0);
    }
    int rowsLeft() {
        SqliteDb db;
        EXPECT_EQ(openWorkingCatalogue(db), 0);
        return queryScalar(db, "select count(*) from subfolderisempty");
    }
    std::string storedDefinition() {
        auto rows = testing::column0(
            kWorkingCatalogue,
            "select sql from sqlite_master where lower(name) = 'subfolderisempty'");
        return rows.empty() ? "" : rows[0];
    }
};

TEST_F(SubfolderIsEmptyTest, CreateTextHasTwelveTabsAndASpaceBeforeEachColumn) {
    const std::string tabs(12, '\t');
    EXPECT_EQ(subfolderIsEmptyCreateText(),
              "CREATE TABLE subfolderisempty(" + tabs + " SharedRoot VARCHAR(512)," + tabs +
                  " SubfolderPath VARCHAR(768)," + tabs + " VideoType INTEGER," + tabs +
                  " AudioType INTEGER," + tabs + " ImageType INTEGER)");
}

TEST_F(SubfolderIsEmptyTest, OnlyTheExactDefinitionKeepsItsRows) {
    const std::string exact = subfolderIsEmptyCreateText();
    std::string fewerTabs = exact;
    fewerTabs.erase(fewerTabs.find('\t'), 1);
    std::string spaces = exact;
    for (char& c : spaces)
        if (c == '\t') c = ' ';
    struct Case {
        const char* name;
        std::string create;  // "" = no table
        int result;
    };
    const Case cases[] = {
        {"exact", exact, 1},
        {"other letter case", platform::toLowerAscii(exact), 1},
        {"upper-case table name",
         "CREATE TABLE SUBFOLDERISEMPTY" +
             exact.substr(std::string("CREATE TABLE subfolderisempty").size()),
         1},
        {"one tab fewer", fewerTabs, 0},
        {"spaces for tabs", spaces, 0},
        {"other columns",
         "CREATE TABLE subfolderisempty(SharedRoot, SubfolderPath, VideoType, AudioType, "
         "ImageType)",
         0},
        {"missing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defineTable(c.create);
        EXPECT_EQ(ensureSubfolderIsEmpty(), c.result);
        EXPECT_EQ(rowsLeft(), c.result == 1 ? 1 : 0);
        EXPECT_TRUE(platform::equalsIgnoreCase(storedDefinition(), exact));
        // The check is stable: run again, the table stays with its rows.
        EXPECT_EQ(ensureSubfolderIsEmpty(), 1);
    }
}

}  // namespace
}  // namespace velloran::catalogue
