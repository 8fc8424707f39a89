/*
 * Sets up and tears down a throwaway program folder for one widget test. The constructor makes a
 * unique temporary root, points the platform root at it and makes its program folder the current
 * directory. It then copies shipped language file 00, writes a sheet title unique to the process
 * and instance, writes language.ini and consumer.ini, and only after that recomputes the
 * configuration paths and brand. The destructor restores the previous directory and deletes the
 * tree, ignoring errors.
 */
#include "ui/support/ui_program_folder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "platform/ini.h"

namespace fs = std::filesystem;

namespace velloran::uitest {

namespace {
// Numbers the instances within one process; together with the process id, it keeps the titles of
// concurrent tests apart.
std::atomic<int> counter{0};
}

UiProgramFolder::UiProgramFolder(const std::string& brand) {
    std::string pattern = (fs::temp_directory_path() / "velloran-ui-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    dir_ = root_ + "/program";
    fs::create_directories(dir_ + "/language");
    setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
    unsetenv("VELLORAN_SYSTEM_DIR");
    previousDir_ = fs::current_path().string();
    fs::current_path(dir_);
    title_ = "Velloran widget test " + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    languageFile_ = dir_ + "/language/language_configure00.ini";
    fs::copy_file(std::string(VELLORAN_RES_DIR) + "/language/language_configure00.ini",
                  languageFile_);
    setLanguageText("PropertySheet", "Title", title_);
    write("language.ini", "[LanguageSelection]\nLanguage=00\n");
    write("consumer.ini", "[ConsumerName]\nname=" + brand + "\n");
    app::computeConfigurationPaths();
    app::loadBrandName();
}

UiProgramFolder::~UiProgramFolder() {
    std::error_code ec;
    fs::current_path(previousDir_, ec);
    fs::remove_all(root_, ec);
}

// A missing file yields an empty string, because nothing is streamed from an unopened file.
std::string UiProgramFolder::read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void UiProgramFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
}

}  // namespace velloran::uitest

namespace velloran::uitest {

void UiProgramFolder::setLanguageText(const std::string& section, const std::string& key,
                                      const std::string& value) const {
    platform::iniWriteString(languageFile_, section, key, value);
}

void UiProgramFolder::useLanguage(const std::string& number) {
    const std::string name = "language_configure" + number + ".ini";
    languageFile_ = dir_ + "/language/" + name;
    // Overwriting is needed because the chosen file may already be present, as file 00 is from the
    // constructor.
    fs::copy_file(std::string(VELLORAN_RES_DIR) + "/language/" + name, languageFile_,
                  fs::copy_options::overwrite_existing);
    setLanguageText("PropertySheet", "Title", title_);
    write("language.ini", "[LanguageSelection]\nLanguage=" + number + "\n");
    app::computeConfigurationPaths();
    app::loadMediaFilesTexts();
}

}  // namespace velloran::uitest
