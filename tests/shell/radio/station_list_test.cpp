/*
 * Tests the station folder helpers: the folder's path below the program folder, listing it,
 * reading a file's station title, and deleting stations by name. Listing creates a missing folder
 * and returns bare file names of any extension. Deleting accepts only names of files inside the
 * folder and reports each failure as false.
 */
#include "shell/radio/station_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "shell/radio/station_title.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

namespace fs = std::filesystem;

TEST(StationList, ListsEveryFileOfTheFolderByItsFullNameAndCreatesTheFolder) {
    testing::ProgramFolder folder;
    const std::string stations = stationFolder();
    EXPECT_EQ(stations, folder.dir() + "/RadioList/");
    // Listing a folder that does not exist yet returns nothing and creates it.
    EXPECT_TRUE(listStations(stations).empty());
    EXPECT_TRUE(fs::is_directory(stations));

    folder.write("RadioList/Jazz.pls", "Title1=(a) Jazz\n");
    folder.write("RadioList/notes.txt", "x");
    fs::create_directory(stations + "sub");
    // The subfolder is left out while the non-playlist file is listed. The order is not fixed,
    // hence the sort.
    auto names = listStations(stations);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Jazz.pls", "notes.txt"}));

    EXPECT_EQ(readStationTitleFile(stations + "Jazz.pls"), "Jazz");
    // A readable file without a title line gives an empty title, while a missing file gives no
    // value at all.
    EXPECT_EQ(readStationTitleFile(stations + "notes.txt"), "");
    EXPECT_EQ(readStationTitleFile(stations + "missing.pls"), std::nullopt);

    // A pipe is listed (it is no folder) but never read: nothing would answer.
    ASSERT_EQ(mkfifo((stations + "pipe.pls").c_str(), 0600), 0);
    // The fifo gives an empty title at once instead of blocking on a read.
    EXPECT_EQ(readStationTitleFile(stations + "pipe.pls"), "");
}

TEST(StationList, DeletesSeveralStationsAndNothingOutsideTheFolder) {
    testing::ProgramFolder folder;
    const std::string stations = stationFolder();
    ensureStationFolder(stations);
    for (const char* name : {"a.pls", "b.pls", "c.pls", "d.pls"})
        folder.write(std::string("RadioList/") + name, "x");
    folder.write("keep.pls", "outside");

    for (const char* name : {"a.pls", "c.pls", "d.pls"}) EXPECT_TRUE(deleteStation(stations, name));
    EXPECT_EQ(listStations(stations), std::vector<std::string>{"b.pls"});

    // A name that climbs out of the folder, "..", an empty name and a missing file all return
    // false, and the file outside the folder stays.
    EXPECT_FALSE(deleteStation(stations, "../keep.pls"));
    EXPECT_FALSE(deleteStation(stations, ".."));
    EXPECT_FALSE(deleteStation(stations, ""));
    EXPECT_FALSE(deleteStation(stations, "missing.pls"));
    EXPECT_TRUE(folder.exists("keep.pls"));
}

}  // namespace
}  // namespace velloran::shell
