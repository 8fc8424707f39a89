// A temporary program folder for catalogue tests: its own platform root, the
// current directory while the test runs, an empty published catalogue built
// from the shipped schema and a working copy taken back from it (with
// `subfolderisempty` created).
#pragma once

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velloran::catalogue::testing {

namespace fs = std::filesystem;

// Opens the file positioned at its end (ios::ate), so tellg gives the size and seekg(0) rewinds
// before the read. A file that cannot be opened gives an empty string, the same result as an empty
// file.
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Every row of a query, each cell as text ("<NULL>" for NULL).
inline std::vector<std::vector<std::string>> queryAll(db::SqliteDb& db, const std::string& query,
                                                      db::SqlParams params = {}) {
    // Steps with next() until it returns false. Each row gets one text per column, with NULL cells
    // turned into the "<NULL>" marker so they differ from empty text.
    db::SqliteRecordset rs;
    rs.init(db, query, params);
    std::vector<std::vector<std::string>> out;
    while (rs.next()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs.columnCount(); ++c)
            row.push_back(rs.isNull(c) ? "<NULL>" : rs.getText(c));
        out.push_back(std::move(row));
    }
    return out;
}

inline std::vector<std::vector<std::string>> queryFile(const std::string& file,
                                                       const std::string& query,
                                                       db::SqlParams params = {}) {
    db::SqliteDb db;
    // A file that cannot be opened yields no rows, so callers see the same result as a query that
    // matched nothing.
    if (db.openExisting(file) != 0) return {};
    return queryAll(db, query, params);
}

// Column 0 of every row.
inline std::vector<std::string> column0(const std::string& file, const std::string& query,
                                        db::SqlParams params = {}) {
    std::vector<std::string> out;
    // A row with no columns contributes an empty string, so the result always has one entry per
    // row.
    for (auto& row : queryFile(file, query, params)) out.push_back(row.empty() ? "" : row[0]);
    return out;
}

// Each test gets a fresh folder under /tmp. The platform root and the current directory are
// switched first, so every later step runs with this test's folders. The published catalogue is
// then ensured, taken back into the working copy, and given its subfolderisempty table.
class CatalogueFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. If it
        // fails, the ASSERT returns from SetUp and root_ stays empty.
        char pattern[] = "/tmp/velloran-catalogue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/platform");
        fs::create_directories(root_ + "/program");
        // The overwrite flag 1 replaces any value left by an earlier test in the same process.
        setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
        previous_ = fs::current_path();
        fs::current_path(root_ + "/program");
        ASSERT_TRUE(db::ensurePublishedCatalogue());
        // The take-back must report kPublished, not merely succeed.
        ASSERT_EQ(publish::takeBackPublishedCatalogue(), publish::kPublished);
        db::ensureSubfolderIsEmpty();
    }
    void TearDown() override {
        // The directory is restored before the removal because the current directory lies inside
        // root_. The error_code overload keeps a failed removal from throwing in TearDown.
        fs::current_path(previous_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Paths under program/, which is the current directory while the test runs.
    std::string program(const std::string& name) const { return root_ + "/program/" + name; }

    std::string root_;
    fs::path previous_;
};

}  // namespace velloran::catalogue::testing
