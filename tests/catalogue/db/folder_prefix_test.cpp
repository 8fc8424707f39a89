// Folder-prefix matching as a range of the binary order: the bounds, and the
// range query agreeing with a plain byte-prefix test over random paths made of
// the characters that trouble pattern matching.
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/support/catalogue_folder.h"

#include <gtest/gtest.h>

#include <random>

namespace velloran::catalogue {
namespace {

using namespace db;

// The upper bound is the prefix with trailing 0xFF bytes dropped and the last remaining byte
// raised by one: "/media/Music/" ends in '/' and becomes "/media/Music0", "a\xFF" becomes "b", and
// a prefix of only 0xFF bytes, or an empty one, has no upper bound.
TEST(FolderPrefix, UpperBoundIsTheLeastTextAboveThePrefix) {
    struct Case {
        std::string prefix, high;
        bool unbounded;
    };
    const Case cases[] = {
        {"/media/Music/", "/media/Music0", false},
        {"/a_b%", "/a_b&", false},
        {std::string("a\xFF"), "b", false},
        {std::string("a\xFE\xFF\xFF"), std::string("a\xFF"), false},
        {std::string("\xFF\xFF"), "", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        FolderPrefixRange r = folderPrefixRange(c.prefix);
        EXPECT_EQ(r.low, c.prefix);
        EXPECT_EQ(r.unbounded, c.unbounded) << c.prefix;
        if (!c.unbounded) {
            EXPECT_EQ(r.high, c.high) << c.prefix;
        }
    }
    // The second argument numbers the first placeholder; the upper bound takes the next number.
    EXPECT_EQ(prefixCondition("Filename"), "Filename >= ?1 AND Filename < ?2");
    EXPECT_EQ(prefixCondition("ParentDir", 3), "ParentDir >= ?3 AND ParentDir < ?4");
}

class FolderPrefixQueryTest : public testing::CatalogueFolderTest {};

TEST_F(FolderPrefixQueryTest, RangeQueryAgreesWithBytePrefixOnRandomPaths) {
    SqliteDb db;
    ASSERT_EQ(db.open(program("prefix.db")), 0);
    ASSERT_EQ(db.execute(std::string("CREATE TABLE p(path VARCHAR(768));"
                                     "CREATE INDEX p_path ON p(path);")),
              0);
    // The alphabet mixes the LIKE wildcards, the backslash escape, both quotes and the bytes 0xC3,
    // 0xFF and 0x7F, so a pattern-based or signed-byte comparison would disagree with the byte
    // test.
    const std::string alphabet = std::string("/aA%_\\'\"0") + "\xC3\xFF\x7F";
    // A fixed seed gives the same random paths on every run.
    std::mt19937 rng(12345);
    auto randomText = [&](int maxLength) {
        std::string s;
        int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
        for (int i = 0; i < n; ++i)
            s += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        return s;
    };
    std::vector<std::string> paths;
    {
        SqliteTransaction tx(db);
        for (int i = 0; i < 1500; ++i) {
            paths.push_back(randomText(7));
            ASSERT_EQ(db.execute("INSERT INTO p VALUES(?1)", {paths.back()}), 0);
        }
        tx.commit();
    }
    const std::string query = "select count(*) from p where " + prefixCondition("path");
    for (int i = 0; i < 300; ++i) {
        // Prefixes taken from stored paths hit often; random ones test the rest.
        std::string prefix = i % 2 ? randomText(4) : paths[i].substr(0, paths[i].size() / 2);
        int expected = 0;
        // The expected count comes from testing every stored path with hasFolderPrefix.
        for (const auto& p : paths) expected += hasFolderPrefix(p, prefix) ? 1 : 0;
        FolderPrefixRange r = folderPrefixRange(prefix);
        // Both bounds bind as ?1 and ?2 of the condition built above.
        EXPECT_EQ(queryScalar(db, query, {r.lowParam(), r.highParam()}), expected)
            << "prefix bytes: " << prefix.size();
    }
}

}  // namespace
}  // namespace velloran::catalogue
