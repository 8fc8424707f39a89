// A temporary program folder with its own platform root, an empty published
// catalogue and helpers to build media trees and read rows back.
#pragma once

#include "app/folders.h"
#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/chosen_folder.h"
#include "catalogue/scan/job_state.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velloran::catalogue::scantest {

namespace fs = std::filesystem;

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty string.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    // Parent folders are created first, so a test can write a deep media path in one call.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An MPEG-1 layer III file: an ID3v2.3 tag with the given text frames (empty
// values are left out), then three 128 kbit/s 44.1 kHz frames.
inline std::string mp3File(const std::string& title, const std::string& artist = {},
                           const std::string& album = {}, const std::string& genre = {}) {
    std::string frames;
    // An ID3v2.3 frame: a four-letter id, a plain big-endian size, two flag bytes, then the
    // encoding byte 0 and the text; the size counts the encoding byte, so "abc" gives 4.
    auto frame = [&frames](const char* id, const std::string& text) {
        if (text.empty()) return;
        uint32_t size = static_cast<uint32_t>(text.size() + 1);
        frames += id;
        frames += static_cast<char>(size >> 24);
        frames += static_cast<char>(size >> 16);
        frames += static_cast<char>(size >> 8);
        frames += static_cast<char>(size);
        frames += std::string(2, '\0');
        frames += '\0';  // ISO-8859-1
        frames += text;
    };
    frame("TIT2", title);
    frame("TPE1", artist);
    frame("TALB", album);
    frame("TCON", genre);
    // The tag header holds version 3.0, no flags and the frames' length in four 7-bit bytes: 200
    // bytes are written as 0, 0, 1, 72.
    uint32_t n = static_cast<uint32_t>(frames.size());
    std::string tag = "ID3";
    tag += '\x03';
    tag += '\0';
    tag += '\0';
    tag += static_cast<char>((n >> 21) & 0x7F);
    tag += static_cast<char>((n >> 14) & 0x7F);
    tag += static_cast<char>((n >> 7) & 0x7F);
    tag += static_cast<char>(n & 0x7F);
    tag += frames;
    std::string audio;
    for (int i = 0; i < 3; ++i) {
        // 417 bytes is 144 × 128000 / 44100 rounded down, the length of an unpadded frame at that
        // rate; the rest of each frame stays zero.
        std::string f(417, '\0');
        f[0] = '\xFF';
        f[1] = '\xFB';
        f[2] = '\x90';
        f[3] = '\x00';
        audio += f;
    }
    return tag + audio;
}

// Rows of a query as texts (NULL as "").
inline std::vector<std::vector<std::string>> rows(const std::string& file, const std::string& query,
                                                  db::SqlParams params = {}) {
    db::SqliteDb db;
    std::vector<std::vector<std::string>> out;
    // A file that cannot be opened gives no rows, and count then returns -1.
    if (db.openExisting(file) != 0) return out;
    db::SqliteRecordset rs;
    rs.init(db, query, params);
    while (rs.next()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs.columnCount(); ++c) row.push_back(rs.getText(c));
        out.push_back(row);
    }
    return out;
}

inline int count(const std::string& file, const std::string& query, db::SqlParams params = {}) {
    auto r = rows(file, query, params);
    // The first column of the first row as a number, or -1 when the query returns nothing, so a
    // missing file is not taken for a count of zero.
    return r.empty() || r[0].empty() ? -1 : std::atoi(r[0][0].c_str());
}

// A fresh program folder (the current directory) with an empty published
// catalogue, a platform root of its own and the default scan type list.
class ProgramFolderTest : public ::testing::Test {
  protected:
    // Each test gets its own folder, and the platform root is set before the current directory
    // moves into the program folder, so the catalogue calls after it work there.
    void SetUp() override {
        char pattern[] = "/tmp/velloran-scan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/platform");
        fs::create_directories(root_ + "/program");
        fs::create_directories(root_ + "/media");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
        unsetenv("VELLORAN_SYSTEM_DIR");
        previous_ = fs::current_path();
        fs::current_path(root_ + "/program");
        // ensurePublishedCatalogue must succeed first; taking it back then makes the working copy
        // match the empty published one.
        ASSERT_TRUE(db::ensurePublishedCatalogue());
        publish::takeBackPublishedCatalogue();
        db::ensureSubfolderIsEmpty();
        app::createWorkingFolders();
        app::ResetScanTypeList();
        // The scan flags and the chosen-folder record are process-wide, so each is reset to keep
        // one test's state out of the next.
        scan::ScanState.store(0);
        scan::CancelFlag.store(0);
        scan::RefreshAllFlag.store(0);
        scan::ChosenFolderRecord::instance().clearForTesting();
    }
    void TearDown() override {
        // The previous directory is restored before the folder is removed, and the error_code form
        // keeps a failed removal from throwing.
        fs::current_path(previous_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A path below the media folder (with a trailing separator for folders).
    std::string media(const std::string& relative = {}) const {
        return root_ + "/media/" + relative;
    }
    // Files default to the single byte "x", enough for tests that need only a name.
    void put(const std::string& relative, const std::string& bytes = "x") {
        writeBytes(media(relative), bytes);
    }
    std::string working() const { return db::kWorkingCatalogue; }
    std::string published() const { return db::kPublishedCatalogue; }

    std::string root_;
    fs::path previous_;
};

}  // namespace velloran::catalogue::scantest
