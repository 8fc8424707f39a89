// Catalogue figures, each against a baseline taken in the same run:
//  - inserting rows: one connection with batched transactions and no flushes
//    versus a transaction (and its flushes) per row;
//  - selecting a folder's rows by path prefix: the indexed binary range versus
//    a substr() comparison and the contains-pattern LIKE;
//  - exact lookups and the browser's groups with and without their indexes;
//  - publishing versus a plain atomic copy of the same file.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace velloran::catalogue;
using namespace velloran::catalogue::db;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times a single run of `work`, with no repeats. Each figure below is therefore one run, or a
// total over its own loop.
double seconds(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Row i lies in album i/50 and artist i/1000, so each artist folder holds 20 album folders of 50
// rows each.
constexpr int kRowsPerFolder = 50;

// Deterministic, so any row can be rebuilt later from its index alone: the probes below recompute
// filenames and folders without querying. For example, row(1234) lies in "/media/Music/artist
// 1/album 24/" as "track 1234.mp3", with "genre 34".
AudioRow row(int i) {
    AudioRow r;
    r.parentDir = "/media/Music/artist " + std::to_string(i / 1000) + "/album " +
                  std::to_string(i / kRowsPerFolder) + "/";
    r.title = "track " + std::to_string(i) + ".mp3";
    r.filename = r.parentDir + r.title;
    r.sharedRoot = "/media/Music/";
    r.genre = "genre " + std::to_string(i % 40);
    r.artist = "artist " + std::to_string(i / 1000);
    r.album = "album " + std::to_string(i / kRowsPerFolder);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Never below 1000, so the sample below is always exactly 1000 rows.
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    char pattern[] = "/tmp/velloran-bench-catalogue-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    setenv("VELLORAN_PLATFORM_ROOT", root.c_str(), 1);
    fs::current_path(root);
    ensurePublishedCatalogue();
    publish::takeBackPublishedCatalogue();
    ensureSubfolderIsEmpty();

    // --- Inserts -----------------------------------------------------------
    const int sample = std::min(rows, 1000);
    // The per-row rate is measured over the 1000-row sample only, then compared as a rate with the
    // batched run over all rows.
    double perRow = seconds([&] {
        SqliteDb db;
        db.open(kWorkingCatalogue);
        for (int i = 0; i < sample; ++i) insertAudioRow(db, row(i));  // a commit each
    });
    // Empties the audio table, so the batched run starts from the same state and does not
    // duplicate the sample's rows.
    clearTable(Table::Audio);
    // A transaction is committed and reopened every 2000 rows, at i = 1999, 3999 and so on. With
    // 100000 rows the last one fires at i = 99999, leaving the final commit with nothing in it.
    double batched = seconds([&] {
        SqliteDb db;
        openWorkingCatalogue(db);
        SqliteTransaction tx(db);
        for (int i = 0; i < rows; ++i) {
            insertAudioRow(db, row(i));
            if (i % 2000 == 1999) tx.commitAndBegin();
        }
        tx.commit();
    });
    std::printf("insert: batched %.0f rows/s, a transaction per row %.0f rows/s: %.0fx\n",
                rows / batched, sample / perRow, (rows / batched) / (sample / perRow));
    // What the indexes cost the scan: the same batched inserts into a copy of
    // the table without them.
    double bare = seconds([&] {
        SqliteDb db;
        db.open("./bare.db");
        db.setSynchronousOff();
        db.execute(
            std::string("CREATE TABLE audio(Title, AudioInfo, Genre, Artist, Album, "
                        "ParentDir, Filename, SharedRoot);"));
        SqliteTransaction tx(db);
        for (int i = 0; i < rows; ++i) {
            insertAudioRow(db, row(i));
            if (i % 2000 == 1999) tx.commitAndBegin();
        }
        tx.commit();
    });
    std::printf("insert: with the six audio indexes %.0f rows/s, without %.0f rows/s: %.2fx\n",
                rows / batched, rows / bare, batched / bare);

    // --- Path prefix -------------------------------------------------------
    SqliteDb db;
    openWorkingCatalogue(db);
    const int probes = 200;
    // Stepping by 7919 modulo the row count spreads the probes over the whole table. With 100000
    // rows, probe 3 gives row 23757, in "/media/Music/artist 23/album 475/". Since p stays below
    // 200, the product cannot overflow an int.
    auto folderOf = [rows](int p) { return row((p * 7919) % rows).parentDir; };
    int check = 0;
    // The range is half-open: rows from lowParam up to, but not including, highParam are counted.
    // The total goes into `check` so it can be compared with the substr count.
    double range = seconds([&] {
        for (int p = 0; p < probes; ++p) {
            FolderPrefixRange r = folderPrefixRange(folderOf(p));
            check +=
                queryScalar(db, "select count(*) from audio where Filename >= ?1 AND Filename < ?2",
                            {r.lowParam(), r.highParam()});
        }
    });
    int checkSubstr = 0;
    // Compares a prefix of every Filename with the folder path, so it should find the same rows as
    // the range query.
    double substr = seconds([&] {
        for (int p = 0; p < probes; ++p) {
            checkSubstr +=
                queryScalar(db, "select count(*) from audio where substr(Filename,1,length(?1))=?1",
                            {folderOf(p)});
        }
    });
    // Only timed: the counts from the contains pattern are discarded.
    double like = seconds([&] {
        for (int p = 0; p < probes; ++p) {
            queryScalar(db, "select count(*) from audio where Filename like ?1",
                        {"%" + folderOf(p) + "%"});
        }
    });
    // " MISMATCH" is appended when the range and substr totals differ.
    std::printf(
        "folder prefix (%d rows found): range %.1f us, substr %.1f us (%.0fx slower), "
        "LIKE %.1f us (%.0fx slower)%s\n",
        check, range / probes * 1e6, substr / probes * 1e6, substr / range, like / probes * 1e6,
        like / range, check == checkSubstr ? "" : " MISMATCH");

    // --- Exact lookups and groups ------------------------------------------
    double indexed = seconds([&] {
        // Exact lookups by rebuilt filename, stepping by 37 modulo the row count.
        for (int p = 0; p < probes; ++p)
            queryScalar(db, "select count(*) from audio where Filename = ?1",
                        {row(p * 37 % rows).filename});
    });
    // SQLite's NOT INDEXED clause stops the query using any index on the table, so the same lookup
    // becomes a full table scan.
    double scanned = seconds([&] {
        for (int p = 0; p < probes; ++p)
            queryScalar(db, "select count(*) from audio not indexed where Filename = ?1",
                        {row(p * 37 % rows).filename});
    });
    std::printf("Filename lookup: indexed %.1f us, table scan %.1f us: %.0fx\n",
                indexed / probes * 1e6, scanned / probes * 1e6, scanned / indexed);
    // Lists one folder's rows sorted by title; queryRowCount is used only to run each query to
    // completion.
    double parentIndexed = seconds([&] {
        for (int p = 0; p < probes; ++p)
            queryRowCount(db, "select filename from audio where ParentDir = ?1 order by title",
                          {folderOf(p)});
    });
    double parentScanned = seconds([&] {
        for (int p = 0; p < probes; ++p)
            queryRowCount(db,
                          "select filename from audio not indexed where ParentDir = ?1 order "
                          "by title",
                          {folderOf(p)});
    });
    std::printf("ParentDir listing: indexed %.1f us, table scan %.1f us: %.0fx\n",
                parentIndexed / probes * 1e6, parentScanned / probes * 1e6,
                parentScanned / parentIndexed);
    // Ten repetitions each, divided by 10 in the report, since one group query over the whole
    // table is slow enough to time on its own.
    double groupIndexed = seconds([&] {
        for (int p = 0; p < 10; ++p)
            queryRowCount(db, "select genre from audio group by genre order by genre");
    });
    double groupScanned = seconds([&] {
        for (int p = 0; p < 10; ++p)
            queryRowCount(db, "select genre from audio not indexed group by genre order by genre");
    });
    std::printf("group by genre: indexed %.2f ms, sorted scan %.2f ms: %.1fx\n",
                groupIndexed / 10 * 1e3, groupScanned / 10 * 1e3, groupScanned / groupIndexed);
    // Deletes the rows of the first 20 probe folders. The working catalogue published below is
    // smaller by those rows.
    double deleteFolder = seconds([&] {
        for (int p = 0; p < 20; ++p) deleteMediaUnderFolder(db, folderOf(p));
    });
    std::printf("delete a folder's rows (4 statements): %.2f ms\n", deleteFolder / 20 * 1e3);
    // Closes the connection before the publishing rounds copy the working catalogue.
    db.close();

    // --- Publishing ----------------------------------------------------------
    double published = 1e9, copied = 1e9;
    // The two are measured in turn within each round, and the best of three is kept for each, so
    // neither always runs on a colder cache.
    for (int round = 0; round < 3; ++round) {  // the best of three, taken in turn
        published = std::min(published, seconds([&] { publish::publishCatalogue(); }));
        copied =
            std::min(copied, seconds([&] {
                         velloran::platform::copyFileAtomic(kWorkingCatalogue, "./plain-copy.dll");
                     }));
    }
    // Measured after the deletes, so the size matches what was published and copied.
    std::uintmax_t bytes = fs::file_size(kWorkingCatalogue);
    std::printf("publish %.1f MB: %.1f ms, plain atomic copy %.1f ms: %.2fx\n", bytes / 1e6,
                published * 1e3, copied * 1e3, published / copied);

    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
    return 0;
}
