// A program folder for the page tests: the shipped language files, a brand,
// the platform state below a temporary root, and the folder as the current
// directory for as long as the object lives.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/configuration.h"

namespace velloran::uitest {

class PageFolder {
  public:
    explicit PageFolder(const std::string& brand = "HALMERIX") {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "velloran-pages-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        dir_ = root_ + "/program";
        fs::create_directories(dir_);
        fs::copy(VELLORAN_RES_DIR "/language", dir_ + "/language", fs::copy_options::recursive);
        setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
        unsetenv("VELLORAN_SYSTEM_DIR");
        previous_ = fs::current_path().string();
        fs::current_path(dir_);
        write("language.ini", "[LanguageSelection]\nLanguage=00\n");
        setBrand(brand);
    }
    ~PageFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    void setBrand(const std::string& brand, const std::string& extra = {}) {
        write("consumer.ini", "[ConsumerName]\nname=" + brand + "\n" + extra);
        app::computeConfigurationPaths();
        app::loadBrandName();
    }
    const std::string& root() const { return root_; }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    void write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string root_, dir_, previous_;
};

// Runs the event loop until `condition` holds (generous: the machine is shared).
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace velloran::uitest
