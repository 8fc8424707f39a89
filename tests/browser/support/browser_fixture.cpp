/*
 * Builds test media files and stands up a throwaway program folder for the browser tests.
 * BrowserTest::SetUp makes a temporary root with platform, program and media folders, points
 * VELLORAN_PLATFORM_ROOT at platform and makes program the current directory before any catalogue
 * step runs, then leaves a published catalogue and working folders in place and clears the scan
 * globals. TearDown undoes the directory change before deleting the root. put and media keep every
 * test file under root/media, and share feeds such a folder to a real ScanJobs add job.
 */
#include "browser_fixture.h"

#include "common/generated_media.h"
#include "common/tagged_mp3.h"

#include "app/folders.h"
#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/shared_folder_list.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace velloran::browser::testing {

// Parent folders are made first so nested relative paths given to put work; an existing file is
// truncated, and binary mode keeps bytes such as "\r\n" unchanged.
void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file; a missing file gives an empty string because the failed stream yields no
// characters.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mp3File(const std::string& title, const std::string& artist, const std::string& album,
                    const std::string& genre, const std::string& year) {
    return velloran::testing::taggedMp3({title, artist, album, genre, year, {}});
}

std::string generatedFile(const std::string& name) {
    const std::string path = testmedia::generatedMedia(name);
    // An empty path from generatedMedia gives empty bytes rather than an attempt to read "".
    return path.empty() ? std::string() : readBytes(path);
}

std::shared_ptr<const app::MediaFilesTexts> englishTexts() {
    // The function-local static reads the language file once per process, and every later call
    // returns the same shared object.
    static const auto texts = std::make_shared<const app::MediaFilesTexts>(app::readMediaFilesTexts(
        std::string(VELLORAN_RES_DIR) + "/language/language_configure00.ini"));
    return texts;
}

std::vector<std::string> childLines(const MemoryTree& tree, TreeItem item) {
    std::vector<std::string> out;
    for (TreeItem child : tree.children(item)) {
        out.push_back(tree.text(child) + (tree.hasChildren(child) ? "/" : ""));
    }
    return out;
}

void BrowserTest::SetUp() {
    char pattern[] = "/tmp/velloran-browser-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/platform");
    fs::create_directories(root_ + "/program");
    fs::create_directories(root_ + "/media");
    setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
    unsetenv("VELLORAN_SYSTEM_DIR");
    previous_ = fs::current_path();
    fs::current_path(root_ + "/program");
    ASSERT_TRUE(catalogue::db::ensurePublishedCatalogue());
    catalogue::publish::takeBackPublishedCatalogue();
    catalogue::db::ensureSubfolderIsEmpty();
    catalogue::publish::publishCatalogue();
    app::createWorkingFolders();
    app::ResetScanTypeList();
    // Both atomics are process-wide, so a state or cancel request left by an earlier test would
    // otherwise carry over.
    catalogue::scan::ScanState.store(0);
    catalogue::scan::CancelFlag.store(0);
}

void BrowserTest::TearDown() {
    // The current directory is restored first, since it points inside the tree that remove_all
    // deletes.
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string BrowserTest::media(const std::string& relative) const {
    return root_ + "/media/" + relative;
}

void BrowserTest::put(const std::string& relative, const std::string& bytes) {
    writeBytes(media(relative), bytes);
}

void BrowserTest::share(const std::string& relative, const std::string& displayName) {
    catalogue::scan::SharedFolderList list;
    catalogue::scan::JobContext context;
    context.list = &list;
    catalogue::scan::ScanJobs jobs(context);
    std::string folder = media(relative);
    // A missing trailing "/" is added, so "Music" and "Music/" give the same shared folder path.
    if (folder.back() != '/') folder += '/';
    ASSERT_TRUE(jobs.runAdd(folder, displayName));
}

}  // namespace velloran::browser::testing
