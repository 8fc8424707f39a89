/*
 * TempFolder makes a unique folder with mkdtemp below TMPDIR, or below /tmp when TMPDIR is unset
 * or empty, and removes the whole tree when it is destroyed. PlatformRoot wraps one such folder,
 * points VELLORAN_PLATFORM_ROOT at it, and puts back the earlier value or unset state when it
 * ends. writeBytes and readBytes move whole files in binary mode.
 */
#include "platform/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velloran::platform::testing {

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velloran-test-XXXXXX";
    // A failure only marks the test as failed; path_ then still holds the pattern with XXXXXX.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary folder";
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

PlatformRoot::PlatformRoot() {
    if (const char* old = std::getenv("VELLORAN_PLATFORM_ROOT")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    // folder_ is built before this body runs, so its path already exists here.
    setenv("VELLORAN_PLATFORM_ROOT", folder_.path().c_str(), 1);
}

// This body runs before folder_ is destroyed, so the variable is restored before the folder is
// removed.
PlatformRoot::~PlatformRoot() {
    if (hadPrevious_) {
        setenv("VELLORAN_PLATFORM_ROOT", previous_.c_str(), 1);
    } else {
        unsetenv("VELLORAN_PLATFORM_ROOT");
    }
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An ASSERT in a helper returns only from the helper, so the calling test goes on.
    ASSERT_TRUE(out.good()) << path;
}

std::string readBytes(const std::string& path) {
    // A file that is missing or cannot be read gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace velloran::platform::testing
