// A fresh program folder for one test: a temporary root with the platform
// state below it (VELLORAN_PLATFORM_ROOT), the program folder as the current
// directory, "consumer.ini" with a brand, and a language file whose
// [PropertySheet] "Title" is unique to the test.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace velloran::testing {

struct ProgramFolderOptions {
    std::string brand = "HALMERIX";
    int hideServerErrorPopup = 1;
};

class ProgramFolder {
  public:
    explicit ProgramFolder(ProgramFolderOptions options = {});
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& root() const { return root_; }
    const std::string& dir() const { return dir_; }  // the program folder (current directory)
    const std::string& panelTitle() const { return title_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;  // "" when missing
    static std::string readAbsolute(const std::string& path);
    bool exists(const std::string& name) const;

    // The stand-in server's log in the program folder.
    std::string serverLog() const { return read("VararAderav.log"); }
    int countInServerLog(const std::string& text) const;

  private:
    std::string root_;
    std::string dir_;
    std::string title_;
    std::string previousDir_;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Where the programs under test are built.
std::string binPath(const std::string& program);

}  // namespace velloran::testing
