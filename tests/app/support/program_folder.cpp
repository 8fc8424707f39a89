/*
 * Gives each test its own folder tree under the system temp directory. SetUp picks an unused
 * random root and creates program and platform subfolders. It points VELLORAN_PLATFORM_ROOT at the
 * platform folder, clears VELLORAN_SYSTEM_DIR and makes the program folder current, and only then
 * computes configuration paths and loads the brand. TearDown returns to the earlier directory
 * before deleting the tree.
 */
#include "app/support/program_folder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/configuration.h"

namespace velloran::app::testing {

namespace fs = std::filesystem;

void ProgramFolderTest::SetUp() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    do {
        // Two random numbers joined make the name; the loop draws again while an entry of that
        // name exists.
        root_ = base / ("velloran-app-" + std::to_string(random()) + std::to_string(random()));
    } while (fs::exists(root_));
    program_ = root_ / "program";
    platform_ = root_ / "platform";
    fs::create_directories(program_);
    fs::create_directories(platform_);
    setenv("VELLORAN_PLATFORM_ROOT", platform_.c_str(), 1);
    unsetenv("VELLORAN_SYSTEM_DIR");
    previousDirectory_ = fs::current_path();
    fs::current_path(program_);
    computeConfigurationPaths();
    loadBrandName();
}

void ProgramFolderTest::TearDown() {
    // Leaving the folder first keeps the current directory out of the tree being removed;
    // remove_all errors are ignored so cleanup never fails a test.
    fs::current_path(previousDirectory_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void ProgramFolderTest::writeConsumerIni(const std::string& brand, int wmv) {
    std::string content = "[ConsumerName]\nname=" + brand + "\n";
    // A negative wmv leaves out the [TypeOption] section; brand X with wmv 1 writes [ConsumerName]
    // name=X, then [TypeOption] WMV=1.
    if (wmv >= 0) content += "[TypeOption]\nWMV=" + std::to_string(wmv) + "\n";
    writeText(program_ / "consumer.ini", content);
}

void ProgramFolderTest::installShippedLanguageFiles() {
    const fs::path res = VELLORAN_RES_DIR;
    fs::copy_file(res / "language.ini", program_ / "language.ini",
                  fs::copy_options::overwrite_existing);
    fs::copy(res / "language", program_ / "language",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void ProgramFolderTest::writeText(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ProgramFolderTest::readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace velloran::app::testing
