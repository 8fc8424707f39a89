/*
 * Prepares what the desktop benchmarks run on: a generated media tree kept between runs by a
 * completion marker, a fresh program folder made the current directory with its published
 * catalogue taken back, and a per-thread CPU clock.
 */
#include "bench_folder.h"

#include <time.h>

#include <fstream>

#include "app/configuration.h"
#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "media_tree.h"

namespace fs = std::filesystem;
using namespace velloran;

namespace bench {

fs::path ensureTree(const fs::path& work, int albums) {
    const fs::path tree = work / ("tree-" + std::to_string(albums));
    const fs::path complete = work / ("tree-" + std::to_string(albums) + ".complete");
    // The marker is written only after generation returns, so a run cut short leaves no marker and
    // its partial tree is removed and built again next time.
    if (!fs::exists(complete)) {
        fs::remove_all(tree);
        TreeStats stats = generateTree(tree.string(), albums);
        std::ofstream(complete) << stats.files << "\n";
    }
    return tree;
}

void enterFreshProgramFolder(const fs::path& program, const std::string& brand) {
    fs::remove_all(program);
    fs::create_directories(program);
    // The folder is entered before the configuration and catalogue calls below, which then run
    // inside it.
    fs::current_path(program);
    app::setConfigurationForTesting(
        "", std::string(VELLORAN_RES_DIR) + "/language/language_configure00.ini", brand);
    app::ResetScanTypeList();
    catalogue::db::ensurePublishedCatalogue();
    catalogue::publish::takeBackPublishedCatalogue();
    catalogue::db::ensureSubfolderIsEmpty();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 2 s and 500,000 ns give 2000 + 0.5 = 2000.5 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace bench
