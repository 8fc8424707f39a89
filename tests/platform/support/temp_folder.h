// A fresh temporary folder per test, set as the platform root so that the
// bus, the mutexes, the registry and the system directory of the test never
// meet another test's or the user's.
#pragma once

#include <string>

namespace velloran::platform::testing {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();  // removes the folder and everything below it
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A TempFolder that is also VELLORAN_PLATFORM_ROOT (restored afterwards).
class PlatformRoot {
  public:
    PlatformRoot();
    ~PlatformRoot();
    const std::string& path() const { return folder_.path(); }
    std::string file(const std::string& name) const { return folder_.file(name); }

  private:
    TempFolder folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Writes bytes to a file (test fixtures); fails the test on error.
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);

}  // namespace velloran::platform::testing
