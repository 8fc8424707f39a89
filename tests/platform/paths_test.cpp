/*
 * Checks where the platform directories go: below VELLORAN_PLATFORM_ROOT when it is set, with
 * VELLORAN_SYSTEM_DIR overriding the system directory, and below HOME, the XDG folders or a
 * per-user folder in /tmp when no root is set. It also checks the current and program directories,
 * makeDirectories, and the session steps with forced failures. Tests that change the environment
 * restore it through PlatformRoot or SavedEnvironment.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dir.h"
#include "platform/session.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::PlatformRoot;
using testing::TempFolder;

// Returns the permission bits of the path, or 0 when stat fails, so a missing path never matches
// 0700.
unsigned modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
}

TEST(Paths, EverythingLivesBelowThePlatformRoot) {
    PlatformRoot root;
    // Cleared so the system directory comes from the root and not from an override left in the
    // environment.
    unsetenv("VELLORAN_SYSTEM_DIR");
    EXPECT_EQ(platformRoot(), root.path());
    EXPECT_EQ(systemDirectory(), root.file("system"));
    EXPECT_EQ(busDirectory(), root.file("bus"));
    EXPECT_EQ(mutexDirectory(), root.file("mutex"));
    EXPECT_EQ(registryDirectory(), root.file("registry"));
    for (const char* sub : {"system", "bus", "mutex", "registry"}) {
        // The directory functions must also create the directories, not only name them.
        EXPECT_TRUE(isDirectory(root.file(sub))) << sub;
    }
    // The bus directory must be private to the user.
    EXPECT_EQ(modeOf(root.file("bus")), 0700u);

    // The override's trailing slash is dropped, and the folder is created even though it lies
    // deeper than the root.
    setenv("VELLORAN_SYSTEM_DIR", (root.path() + "/own/sys/").c_str(), 1);
    EXPECT_EQ(systemDirectory(), root.file("own/sys"));
    EXPECT_TRUE(isDirectory(root.file("own/sys")));
    unsetenv("VELLORAN_SYSTEM_DIR");
}

// Restores the environment variables a test changes.
class SavedEnvironment {
  public:
    // Each value is stored as a copy, and nullopt marks a variable that was unset; the names are
    // kept as raw pointers, so they must outlive the object.
    explicit SavedEnvironment(std::vector<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    // A variable that was unset before is unset again, not set to an empty value.
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Paths, WithoutARootTheUserFoldersAreUsed) {
    TempFolder home;
    SavedEnvironment saved({"HOME", "VELLORAN_PLATFORM_ROOT", "VELLORAN_SYSTEM_DIR",
                            "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"});
    unsetenv("VELLORAN_PLATFORM_ROOT");
    unsetenv("VELLORAN_SYSTEM_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.path().c_str(), 1);
    // With XDG_DATA_HOME and XDG_CONFIG_HOME unset, the data and config folders fall back to
    // HOME/.local/share and HOME/.config, while bus and mutex go below XDG_RUNTIME_DIR.
    setenv("XDG_RUNTIME_DIR", home.file("run").c_str(), 1);
    EXPECT_EQ(systemDirectory(), home.file(".local/share/velloran/system"));
    EXPECT_EQ(registryDirectory(), home.file(".config/velloran/registry"));
    EXPECT_EQ(busDirectory(), home.file("run/velloran/bus"));
    EXPECT_EQ(mutexDirectory(), home.file("run/velloran/mutex"));
    unsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, the mutex directory moves to a per-user folder in the real /tmp,
    // created with mode 0700, for example /tmp/velloran-1000 for uid 1000.
    const std::string tmp = "/tmp/velloran-" + std::to_string(getuid());
    EXPECT_EQ(mutexDirectory(), tmp + "/mutex");
    EXPECT_EQ(modeOf(tmp), 0700u);
}

TEST(Paths, CurrentAndProgramDirectories) {
    TempFolder dir;
    const std::string saved = currentDirectory();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(currentDirectory(), "/");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    char real[4096];
    // currentDirectory reports the resolved path, so the temporary path is resolved before the
    // comparison.
    ASSERT_TRUE(realpath(dir.path().c_str(), real));
    EXPECT_EQ(currentDirectory(), real);
    // Goes back before TempFolder's destructor removes the folder the process is standing in.
    ASSERT_EQ(chdir(saved.c_str()), 0);
    // The test binary is named test_platform, so the program directory is where it lives.
    EXPECT_TRUE(fileExists(programDirectory() + "/test_platform"));
}

TEST(Paths, MakeDirectoriesCreatesEveryLevel) {
    TempFolder dir;
    EXPECT_TRUE(makeDirectories(dir.file("a/b/c")));
    // A trailing slash and levels that already exist still count as success.
    EXPECT_TRUE(makeDirectories(dir.file("a/b/c/")));
    EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
    testing::writeBytes(dir.file("file"), "x");
    // A plain file in the way of a level makes the call fail.
    EXPECT_FALSE(makeDirectories(dir.file("file/sub")));
    EXPECT_FALSE(makeDirectories(""));
}

TEST(Session, StepsSucceedUnlessMadeToFail) {
    EXPECT_TRUE(oleInitialize());
    EXPECT_TRUE(comInitialize());
    EXPECT_TRUE(socketsStartup(2, 2));
    // The forced failure lasts until it is switched off again with false.
    failSessionStepForTesting(SessionStep::Sockets, true);
    EXPECT_FALSE(socketsStartup(2, 2));
    failSessionStepForTesting(SessionStep::Sockets, false);
    failSessionStepForTesting(SessionStep::Ole, true);
    EXPECT_FALSE(oleInitialize());
    failSessionStepForTesting(SessionStep::Ole, false);
    EXPECT_TRUE(oleInitialize());
    // Cleanup runs in the reverse order of the startups.
    socketsCleanup();
    comUninitialize();
    oleUninitialize();
}

}  // namespace
}  // namespace velloran::platform
