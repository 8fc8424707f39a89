// Browser figures, each against a baseline taken in the same run:
//  - expanding a folder of N subfolders (each with a subfolder of its own):
//    the tree's content tests, one short-lived connection each, versus the
//    same answers from one kept connection and the same folder listings;
//  - listing a folder of M tagged MP3 files: the list fill, which parses
//    every file again, versus reading the first 8 KiB of each file.
#include "browser/list_fill.h"
#include "browser/media_tree.h"
#include "browser/memory_row_sink.h"
#include "browser/memory_tree.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/statements.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "common/tagged_mp3.h"
#include "platform/dir.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace velloran;
using namespace velloran::catalogue::db;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs `work` the given number of times and returns the middle of the sorted timings, so one slow
// run from a cold cache or a scheduler pause does not move the figure. With the default five runs
// this is the third fastest. `runs` must be at least 1, or the index reads an empty vector.
double medianSeconds(const std::function<void()>& work, int runs = 5) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Creates every missing parent folder first, so a path several levels below the temporary root can
// be written in one call.
void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Only title, artist and genre are filled, in the first, second and fourth places of the braced
// list; the other fields stay default-constructed.
std::string mp3(const std::string& title, const std::string& artist, const std::string& genre) {
    return velloran::testing::taggedMp3({title, artist, {}, genre, {}, {}}, 20);
}

// One shared buffer: each call to nameOf overwrites the text the previous call returned, so every
// result is turned into a std::string before nameOf is called again. Zero padding keeps the names
// in numeric order when sorted as text: nameOf(42) gives "f00042", which sorts before "f00100".
char folderName[16];
const char* nameOf(int i) {
    std::snprintf(folderName, sizeof folderName, "f%05d", i);
    return folderName;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing or non-numeric argument gives atoi 0, which std::max raises to 10. Both counts
    // therefore stay at 10 or more.
    const int folders = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int tracks = argc > 2 ? std::max(10, std::atoi(argv[2])) : 2000;
    // mkdtemp replaces the trailing XXXXXX in this writable array, so `pattern` then holds the
    // path of the new folder.
    char pattern[] = "/tmp/velloran-bench-browse-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    // Set before any catalogue call below, and the last argument 1 replaces any value already in
    // the environment.
    setenv("VELLORAN_PLATFORM_ROOT", (root + "/platform").c_str(), 1);
    fs::create_directories(root + "/program");
    // The working directory moves inside the temporary tree before the catalogue files are
    // ensured. The cleanup at the end moves it out again.
    fs::current_path(root + "/program");
    ensurePublishedCatalogue();
    catalogue::publish::takeBackPublishedCatalogue();
    ensureSubfolderIsEmpty();

    // The catalogue as a scan would leave it, written directly.
    const std::string pictures = root + "/media/Pictures/";
    const std::string music = root + "/media/Music/";
    {
        SqliteDb db;
        if (openWorkingCatalogue(db) != 0) return 1;
        SqliteTransaction tx(db);
        insertSharedFolder(db, "Pictures", pictures);
        insertSharedFolder(db, "Music", music);
        // Each of the N folders gets one subfolder "sub" holding one picture, both on disk and as
        // an image row. The folder therefore has content only through its subfolder, and expanding
        // it has to look one level down.
        for (int i = 0; i < folders; ++i) {
            const std::string folder = pictures + nameOf(i) + "/";
            const std::string sub = folder + "sub/";
            put(sub + "p.jpg", "x");
            insertSubfolder(db, pictures, nameOf(i), pictures);
            insertSubfolder(db, folder, "sub", pictures);
            markFolderContent(db, pictures, folder, 0, 0, 0);
            markFolderContent(db, pictures, sub, 0, 0, 1);
            ImageRow row;
            row.title = "p.jpg";
            row.parentDir = sub;
            row.filename = sub + "p.jpg";
            row.sharedRoot = pictures;
            insertImageRow(db, row);
        }
        // Artists repeat every 97 tracks and genres every 31, and the tags written to disk match
        // the row. For example, track 100 gets "artist 3" and "genre 7".
        for (int i = 0; i < tracks; ++i) {
            const std::string title = "track " + std::to_string(i);
            put(music + title + ".mp3",
                mp3(title, "artist " + std::to_string(i % 97), "genre " + std::to_string(i % 31)));
            AudioRow row;
            row.title = title + ".mp3";
            row.genre = "genre " + std::to_string(i % 31);
            row.artist = "artist " + std::to_string(i % 97);
            row.parentDir = music;
            row.filename = music + title + ".mp3";
            row.sharedRoot = music;
            insertAudioRow(db, row);
        }
        markFolderContent(db, music, music, 0, 1, 0);
        // After this commit the block ends and `db` goes out of scope, so the connection is gone
        // before the catalogue is published.
        tx.commit();
    }
    catalogue::publish::publishCatalogue();

    // 1. Expanding the folder of N subfolders.
    browser::MemoryTree tree;
    browser::MediaTreeModel model(tree, {app::mediaFilesTexts(), std::string("TAVRO"), {}});
    model.BuildRoots();
    // Each findChild follows the ExpandNode of its parent: Photo, then its Folders, then the
    // Pictures shared folder.
    browser::TreeItem photo = tree.findChild(browser::kNoItem, "Photo");
    model.ExpandNode(photo);
    browser::TreeItem folderItems = tree.findChild(photo, "Folders");
    model.ExpandNode(folderItems);
    browser::TreeItem shared = tree.findChild(folderItems, "Pictures");
    size_t shown = 0;
    // The same node is expanded in each of the five runs. `shown` keeps the child count from the
    // last run.
    const double expand = medianSeconds([&] {
        model.ExpandNode(shared);
        shown = tree.children(shared).size();
    });
    // The baseline asks the same questions as the tree, but over one connection opened per run. It
    // lists the subfolder names of Pictures, tests each child by prefix range, and reads the
    // folder on disk only for children that pass.
    const double expandBase = medianSeconds([&] {
        SqliteDb db;
        db.openExisting(kPublishedCatalogue);
        SqliteRecordset names;
        names.init(db,
                   "select SubFolderName FROM subfolder WHERE ParentDir=?1 order by SubFolderName",
                   {pictures});
        // Counts subfolderisempty rows with ImageType 1 whose path lies in the half-open prefix
        // range of `path`. Any row in the range means the path passes.
        auto test = [&](const std::string& path) {
            const auto range = folderPrefixRange(path);
            return queryScalar(db,
                               "select count(*) from subfolderisempty where SubfolderPath >= ?1 "
                               "and SubfolderPath < ?2 and ImageType=1;",
                               {range.lowParam(), range.highParam()}) > 0;
        };
        while (names.next()) {
            // The trailing slash matches the form of the folder paths inserted above. Without it,
            // the prefix range of "f00001" would also take in "f000010".
            const std::string child = pictures + names.getText(0) + "/";
            if (!test(child)) continue;
            platform::forEachEntry(child, [&](const platform::DirEntry& e) {
                // Returns false as soon as a subdirectory passes the test, and true for files and
                // for subdirectories that fail.
                return !(e.isDirectory && test(child + e.name + "/"));
            });
        }
    });
    // A ratio above 1 means the tree's expansion took longer than the one-connection baseline.
    std::printf(
        "expand a folder of %d subfolders: %.1f ms (%zu shown); one kept connection: "
        "%.1f ms; ratio %.2f\n",
        folders, expand * 1000, shown, expandBase * 1000, expand / expandBase);

    // 2. Listing the folder of M tracks.
    browser::TreeItem musicRoot = tree.findChild(browser::kNoItem, "Music");
    // The Music root and its Folders node are expanded before the Music shared folder can be found
    // under them.
    model.ExpandNode(musicRoot);
    browser::TreeItem musicFolders = tree.findChild(musicRoot, "Folders");
    model.ExpandNode(musicFolders);
    browser::TreeItem musicItem = tree.findChild(musicFolders, "Music");
    browser::MemoryRowSink sink;
    browser::ListFill fill(sink, {app::mediaFilesTexts(), {}});
    // Five fills of the same folder. The row count is read from the sink only after all runs.
    const double list = medianSeconds([&] { fill.fillNow(model, musicItem); });
    // Read once here and reused in the report below.
    const size_t rows = sink.rows().size();
    const double listBase = medianSeconds([&] {
        // One 8 KiB buffer serves every file. A file shorter than that just ends the read early.
        std::vector<char> buffer(8192);
        for (int i = 0; i < tracks; ++i) {
            // The name must match the one written by `put` in the track loop, or the stream fails
            // and nothing is read.
            std::ifstream in(music + "track " + std::to_string(i) + ".mp3", std::ios::binary);
            in.read(buffer.data(), buffer.size());
        }
    });
    std::printf(
        "list a folder of %d tracks: %.1f ms (%zu rows, %.1f us a row); reading 8 KiB "
        "of each: %.1f ms; ratio %.2f\n",
        tracks, list * 1000, rows, list * 1e6 / std::max<size_t>(rows, 1), listBase * 1000,
        list / listBase);

    // 3. The genres of the tracks.
    browser::TreeItem genres = tree.findChild(musicRoot, "Genres");
    // Times five expansions of the same Genres node. The group count printed is whatever the node
    // holds after the last one.
    const double groups = medianSeconds([&] { model.ExpandNode(genres); });
    std::printf("expand Genres (%zu groups of %d tracks): %.2f ms\n", tree.children(genres).size(),
                tracks, groups * 1000);

    // Moves out of the temporary tree before removing it. The error_code overload keeps a failed
    // removal from throwing.
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
