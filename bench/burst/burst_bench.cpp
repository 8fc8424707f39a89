// Burst benchmark of the folder change watcher on a shared folder of the
// generated 20,000-file tree:
// - one picture written: the time until the published catalogue lists it;
// - 1,000 pictures copied in with `cp -r`, then removed with `rm -rf`: the
//   time from the end of the command until the published catalogue is
//   exactly right, and the publishes it took;
// - a stop while 10,000 changes wait: how long stop() takes.
// Printed beside one publish of the same catalogue, measured in the same run.
//
//   bench_burst --work DIR [--albums N] [--pictures N]
#include "media_tree.h"

#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/watch/folder_watcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Seconds from `start` until the published catalogue lists `expected`
// pictures under `folder`, or -1 after `limit`.
double untilPublished(const std::string& folder, int expected, Clock::time_point start,
                      double limit) {
    while (seconds(start) < limit) {
        if (publishedPicturesUnder(folder) == expected) return seconds(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

void writePictures(const fs::path& folder, int count, const char* prefix) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "%s_%05d.JPG", prefix, i);
        std::ofstream(folder / name, std::ios::binary) << pictureBytes(i);
    }
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
    fs::path single = tree / "Single";
    fs::path backlog = tree / "Backlog";
    for (const auto& f : {incoming, single, backlog, tree / "Existing"}) fs::remove_all(f);
    fs::create_directories(single);
    fs::create_directories(backlog);
    fs::path staging = fs::path(work) / "staging";
    fs::remove_all(staging);
    writePictures(staging / "Incoming", pictures, "IMG");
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

    // One change at a time.
    std::vector<double> singles;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        writePictures(single, i + 1, "ONE");  // one more picture each time
        double t = untilPublished(single.string() + "/", i + 1, start, 60);
        if (t < 0) {
            std::fprintf(stderr, "bench_burst: a single change never reached the catalogue\n");
            return 1;
        }
        singles.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // The burst in, as a copy of a camera folder, and out again.
    long publishes = watcher.publishes();
    auto start = Clock::now();
    if (std::system(("cp -r " + quoted(staging / "Incoming") + " " + quoted(incoming)).c_str()) !=
        0)
        return 1;
    double copied = seconds(start);
    auto ended = Clock::now();
    std::string folder = incoming.string() + "/";
    double in = untilPublished(folder, pictures, ended, 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the counter follows the file
    long publishesIn = watcher.publishes() - publishes;

    publishes = watcher.publishes();
    start = Clock::now();
    if (std::system(("rm -rf " + quoted(incoming)).c_str()) != 0) return 1;
    double removed = seconds(start);
    ended = Clock::now();
    double out = untilPublished(folder, 0, ended, 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long publishesOut = watcher.publishes() - publishes;

    // The same pictures written one by one into a folder that is there.
    fs::path existing = tree / "Existing";
    fs::create_directories(existing);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    publishes = watcher.publishes();
    start = Clock::now();
    writePictures(existing, pictures, "IMG");
    double written = seconds(start);
    ended = Clock::now();
    double one = untilPublished(existing.string() + "/", pictures, ended, 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long publishesOne = watcher.publishes() - publishes;
    fs::remove_all(existing);

    // A stop while 10,000 changes wait.
    long applied = watcher.changesApplied();
    writePictures(backlog, 5000, "BACK");
    while (watcher.changesApplied() == applied && seconds(ended) < 600)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    watcher.stop();
    double stopTime = seconds(start);
    fs::remove(cat::watch::FolderWatcher::kPendingFile);
    fs::remove_all(backlog);

    // The baseline: one publish of this catalogue.
    const int repeats = 10;
    start = Clock::now();
    for (int i = 0; i < repeats; ++i) cat::publish::publishCatalogue();
    double publishOnce = seconds(start) / repeats;

    if (in < 0 || out < 0 || one < 0) {
        std::fprintf(stderr, "bench_burst: the published catalogue never became right\n");
        return 1;
    }
    std::printf("single change: published %.1f ms after it (median of %zu)\n",
                1000 * median(singles), singles.size());
    std::printf(
        "%d pictures copied (cp -r) in %.2f s; catalogue complete %.3f s after the copy, "
        "%ld publishes\n",
        pictures, copied, in, publishesIn);
    std::printf(
        "%d pictures removed (rm -rf) in %.2f s; catalogue right %.3f s after it, %ld "
        "publishes\n",
        pictures, removed, out, publishesOut);
    std::printf(
        "%d pictures written one by one into a folder in %.2f s; catalogue complete "
        "%.3f s after the last, %ld publishes\n",
        pictures, written, one, publishesOne);
    std::printf("stop during a backlog of 10,000 changes: %.1f ms\n", 1000 * stopTime);
    std::printf(
        "baseline: one publish of this catalogue %.1f ms; after the copy %.1fx that, "
        "after the removal %.1fx (target: under 1 s)\n",
        1000 * publishOnce, in / publishOnce, out / publishOnce);
    return 0;
}
