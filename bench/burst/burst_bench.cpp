// Burst benchmark of the folder change watcher: 1,000 small pictures copied
// into a shared folder of a 20,000-file catalogue, then deleted, each time
// until the published catalogue holds exactly the right rows. Printed beside
// the watcher's own unit of work, measured in the same run: one publish of
// this catalogue and one scan of the folder that received the pictures.
//
//   bench_burst --work DIR [--albums N] [--pictures N]
#include "media_tree.h"

#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/watch/folder_watcher.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
namespace cat = velloran::catalogue;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int publishedPicturesUnder(const std::string& folder) {
    cat::db::SqliteDb db;
    if (db.openExisting(cat::db::kPublishedCatalogue) != 0) return -1;
    return cat::db::countMediaUnderFolder(db, cat::db::Table::Image, folder);
}

// Waits until the watcher has applied `changes` more changes than `base` and
// the published catalogue lists `expected` pictures under `folder`; returns
// the seconds it took, or -1 after `limit`.
double waitForPublished(const cat::watch::FolderWatcher& watcher, long base, long changes,
                        const std::string& folder, int expected, Clock::time_point start,
                        double limit) {
    while (seconds(start) < limit) {
        if (watcher.changesApplied() - base >= changes &&
            publishedPicturesUnder(folder) == expected)
            return seconds(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// A small baseline JPEG: what a camera folder copy brings in.
std::string pictureBytes(int i) {
    std::string b = "\xFF\xD8\xFF\xE0";
    b += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    b += std::string(2000 + i % 500, static_cast<char>(i));
    b += "\xFF\xD9";
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    int albums = 200, pictures = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--work") work = argv[i + 1];
        if (a == "--albums") albums = std::atoi(argv[i + 1]);
        if (a == "--pictures") pictures = std::atoi(argv[i + 1]);
    }
    if (work.empty() || albums <= 0 || pictures <= 0) {
        std::fprintf(stderr, "usage: bench_burst --work DIR [--albums N] [--pictures N]\n");
        return 2;
    }
    fs::path tree = fs::path(work) / ("tree-" + std::to_string(albums));
    fs::path complete = fs::path(work) / ("tree-" + std::to_string(albums) + ".complete");
    if (!fs::exists(complete)) {
        fs::remove_all(tree);
        bench::TreeStats stats = bench::generateTree(tree.string(), albums);
        std::ofstream(complete) << stats.files << "\n";
    }
    fs::path incoming = tree / "Incoming";
    fs::remove_all(incoming);
    fs::create_directories(incoming);
    fs::path program = fs::path(work) / "program";
    fs::remove_all(program);
    fs::create_directories(program);
    fs::current_path(program);

    velloran::app::ResetScanTypeList();
    cat::db::ensurePublishedCatalogue();
    cat::publish::takeBackPublishedCatalogue();
    cat::db::ensureSubfolderIsEmpty();

    cat::scan::SharedFolderList list;
    cat::watch::WatchEnvironment env;
    env.sharedFolders = &list;
    cat::watch::FolderWatcher watcher(env);
    std::string root = tree.string() + "/";
    std::string folder = incoming.string() + "/";
    {
        cat::scan::ScanJobs jobs({&list, &watcher, nullptr, nullptr, {}, {}});
        auto start = Clock::now();
        if (!jobs.runAdd(root, "Library")) {
            std::fprintf(stderr, "bench_burst: the add job failed\n");
            return 1;
        }
        std::printf("catalogue of %ld files built in %.2f s (%.1f MB)\n", jobs.lastSummary().files,
                    seconds(start),
                    static_cast<double>(fs::file_size(cat::db::kPublishedCatalogue)) / 1e6);
    }
    if (!watcher.running()) {
        std::fprintf(stderr, "bench_burst: the watcher did not start\n");
        return 1;
    }

    // The burst in: copy the pictures one after the other, as a file manager does.
    long before = watcher.changesApplied();
    auto start = Clock::now();
    for (int i = 0; i < pictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        std::ofstream(incoming / name, std::ios::binary) << pictureBytes(i);
    }
    double copied = seconds(start);
    double in = waitForPublished(watcher, before, pictures, folder, pictures, start, 1800);
    long publishesIn = watcher.changesApplied() - before;

    // ... and out again.
    before = watcher.changesApplied();
    start = Clock::now();
    for (const auto& e : fs::directory_iterator(incoming)) fs::remove(e.path());
    double removed = seconds(start);
    double out = waitForPublished(watcher, before, pictures, folder, 0, start, 1800);
    long publishesOut = watcher.changesApplied() - before;
    watcher.stop();

    // The watcher's own unit of work on this catalogue, for comparison.
    const int repeats = 20;
    start = Clock::now();
    for (int i = 0; i < repeats; ++i) cat::publish::publishCatalogue();
    double publishOnce = seconds(start) / repeats;
    for (int i = 0; i < pictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        std::ofstream(incoming / name, std::ios::binary) << pictureBytes(i);
    }
    double scanOnce;
    {
        cat::db::SqliteDb db;
        cat::db::openWorkingCatalogue(db);
        cat::scan::ScanEnvironment scanEnv;
        scanEnv.sharedFolders = &list;
        cat::scan::Scanner scanner(db, scanEnv);
        start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            cat::db::deleteMediaUnderFolder(db, folder);
            scanner.beginBatch();
            scanner.scanFolder(folder, root, 0);
            scanner.endBatch();
        }
        scanOnce = seconds(start) / repeats;
    }

    if (in < 0 || out < 0) {
        std::fprintf(stderr, "bench_burst: the published catalogue never became right\n");
        return 1;
    }
    double unit = publishOnce + scanOnce;
    std::printf(
        "%d pictures copied in %.2f s; catalogue right after %.2f s, %ld publishes "
        "(%.1f ms a change)\n",
        pictures, copied, in, publishesIn, 1000 * in / pictures);
    std::printf(
        "%d pictures deleted in %.2f s; catalogue right after %.2f s, %ld publishes "
        "(%.1f ms a change)\n",
        pictures, removed, out, publishesOut, 1000 * out / pictures);
    std::printf("baseline: one publish %.1f ms, one scan of the %d-picture folder %.1f ms\n",
                1000 * publishOnce, pictures, 1000 * scanOnce);
    std::printf(
        "per change / (one publish + one folder scan): in %.2f, out %.2f "
        "(at most 1 keeps to the watcher's own bound)\n",
        in / pictures / unit, out / pictures / unit);
    return 0;
}
