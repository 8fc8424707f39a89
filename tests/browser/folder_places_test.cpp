/*
 * Tests the folder chooser helpers: natural name ordering, listing subfolders of a real temporary
 * tree, the top places built from a home folder, a config folder and a given mount list, and how
 * accepting or cancelling a choice updates the shared chosen-folder record. The ChooserTree
 * fixture makes a fresh mkdtemp folder for each test and removes it afterwards.
 */
#include "browser/folder_places.h"

#include "catalogue/scan/chosen_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velloran::browser {
namespace {

namespace fs = std::filesystem;

TEST(NaturalOrder, SortsAsAFileManagerDoes) {
    std::vector<std::string> names = {"track10", "Track2",  "track1", "b",  "A",
                                      "a",       ".hidden", "x007",   "x7", "x08"};
    // The expected list compares digit runs by value (Track2 before track10), ignores letter case
    // with upper case first on a tie, and puts more leading zeros first when values tie (x007
    // before x7 before x08).
    std::sort(names.begin(), names.end(), naturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A", "a", "b", "track1", "Track2",
                                               "track10", "x007", "x7", "x08"}));
}

class ChooserTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the array must be writable, and root_ is taken
        // from it only after the call succeeds.
        char pattern[] = "/tmp/velloran-places-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // The permission test leaves locked unreadable; restoring 0755 first lets remove_all
        // descend into it.
        chmod((root_ + "/locked").c_str(), 0755);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string root_;
};

TEST_F(ChooserTree, ListsFoldersHiddenOnesIncludedNeverFiles) {
    for (const char* d : {"Music10", "music2", ".config", "Videos"})
        fs::create_directories(root_ + "/" + d + "/inner");
    std::ofstream(root_ + "/song.mp3") << "x";
    // The symbolic link to a folder is expected among the folders, while song.mp3 is expected to
    // be left out.
    fs::create_symlink(root_ + "/Videos", root_ + "/link");
    auto entries = listSubfolders(root_);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{".config", "link", "music2", "Music10", "Videos"}));
    EXPECT_EQ(entries[2].path, root_ + "/music2/");
}

TEST_F(ChooserTree, AFolderThatCannotBeReadHasNoSubfolders) {
    fs::create_directories(root_ + "/locked/secret");
    chmod((root_ + "/locked").c_str(), 0);
    // Root ignores mode bits, so if the folder is still readable the test skips instead of passing
    // for the wrong reason.
    if (access((root_ + "/locked").c_str(), R_OK) == 0) GTEST_SKIP() << "running as root";
    EXPECT_TRUE(listSubfolders(root_ + "/locked").empty());
    EXPECT_TRUE(listSubfolders(root_ + "/missing").empty());
}

TEST_F(ChooserTree, PlacesAreHomeDesktopRootAndMountedVolumes) {
    fs::create_directories(root_ + "/home/Schreibtisch");
    fs::create_directories(root_ + "/config");
    std::ofstream(root_ + "/config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    fs::create_directories(root_ + "/media/USB STICK");
    std::vector<platform::MountEntry> mounts = {
        {"/dev/sda1", "/", "ext4"},
        {"proc", "/proc", "proc"},
        {"tmpfs", "/run/user/1000", "tmpfs"},
        {"/dev/sdb1", root_ + "/media/USB STICK", "vfat"},
        {"/dev/sdb1", root_ + "/media/USB STICK", "vfat"},  // mounted twice: listed once
        {"/dev/sdc1", root_ + "/not-there", "ext4"},        // gone meanwhile
    };
    // Four places are expected from six mounts: the duplicate mount counts once, and the vanished
    // mount point, proc and the tmpfs under /run are not listed.
    auto places = topPlaces({root_ + "/home", root_ + "/config", &mounts});
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].kind, PlaceKind::Home);
    EXPECT_EQ(places[0].path, root_ + "/home/");
    EXPECT_EQ(places[1].kind, PlaceKind::Desktop);
    EXPECT_EQ(places[1].name, "Schreibtisch");
    EXPECT_EQ(places[2].path, "/");
    EXPECT_EQ(places[3].kind, PlaceKind::Volume);
    EXPECT_EQ(places[3].name, "USB STICK");
    EXPECT_EQ(places[3].path, root_ + "/media/USB STICK/");

    // Without user-dirs the desktop is ~/Desktop, shown only when it exists.
    EXPECT_EQ(desktopFolder("/home/u", root_ + "/nowhere"), "/home/u/Desktop");
    std::vector<platform::MountEntry> none;
    // With no mounts and no desktop folder, only two places remain.
    EXPECT_EQ(topPlaces({root_ + "/home", root_ + "/nowhere", &none}).size(), 2u);
}

TEST(ChosenFolder, OkAppendsWithATrailingSeparatorAndCancelKeepsTheLastPath) {
    // The record is a process-wide singleton, so it is cleared first to keep earlier tests out of
    // chosen() and the append count.
    auto& record = catalogue::scan::ChosenFolderRecord::instance();
    record.clearForTesting();
    EXPECT_TRUE(acceptChosenFolder("Music", "/srv/Music"));
    EXPECT_TRUE(record.chosen());
    ASSERT_TRUE(record.last());
    EXPECT_EQ(record.last()->path, "/srv/Music/");
    EXPECT_EQ(record.last()->displayName, "Music");
    // An empty path is refused and clears chosen(), but the final count of one shows it appends
    // nothing.
    EXPECT_FALSE(acceptChosenFolder("Nothing", ""));
    EXPECT_FALSE(record.chosen());
    // Cancelling keeps the given path as the last chooser path without marking a choice.
    cancelFolderChooser("/srv/Photos/");
    EXPECT_FALSE(record.chosen());
    EXPECT_EQ(lastChooserPath(), "/srv/Photos/");
    EXPECT_EQ(record.appendedCount(), 1u);
}

}  // namespace
}  // namespace velloran::browser
