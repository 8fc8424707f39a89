/*
 * Tests the shared scan type list. The default list depends on the WMV switch in consumer.ini.
 * scanTypeAccepts is a case-sensitive substring search over the entries. ReplaceScanTypeList swaps
 * in a whole new list and sets SharedFolderSetChanged when the new list is not empty. ScanTypeList
 * hands out a snapshot that keeps its contents when the list is later replaced, so readers on
 * other threads see only whole lists.
 */
#include "app/scan_type_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/configuration.h"
#include "app/support/program_folder.h"

namespace velloran::app {
namespace {

using testing::ProgramFolderTest;
using ScanTypeListTest = ProgramFolderTest;

TEST_F(ScanTypeListTest, DefaultListFollowsTheWmvSwitch) {
    struct Case {
        int wmv;  // -1: key absent
        size_t size;
    } cases[] = {{-1, 21}, {0, 21}, {1, 22}, {7, 22}};
    for (const Case& c : cases) {
        writeConsumerIni("HALMERIX", c.wmv);
        ResetScanTypeList();
        const ScanTypeSnapshot list = ScanTypeList();
        ASSERT_EQ(list->size(), c.size) << "WMV=" << c.wmv;
        EXPECT_EQ(list->front(), "*.aif *.aiff(Audio Interchange Files)");
        // Index 20 is the last of the 21 common entries; "*.wmv", when present, is appended after
        // it.
        EXPECT_EQ((*list)[20], "*.mpeg2(mpeg2 video)");
        EXPECT_EQ(scanTypeAccepts(*list, "wmv"), c.size == 22) << "WMV=" << c.wmv;
        if (c.size == 22) {
            EXPECT_EQ(list->back(), "*.wmv");
        }
    }
}

// The search runs over whole entry texts, descriptions included, so any substring of an entry is
// accepted.
TEST_F(ScanTypeListTest, SubstringTestOfTheDefaultList) {
    writeConsumerIni("HALMERIX");
    ResetScanTypeList();
    const ScanTypeSnapshot list = ScanTypeList();
    for (const char* accepted : {"m2v", "mp3", "jpeg", "tif", "ogg", "mpeg2", "aiff", "dat", "j2k",
                                 "pls", "vob", "lpcm", "mp1"}) {
        EXPECT_TRUE(scanTypeAccepts(*list, accepted)) << accepted;
    }
    // "rmp" and "asx" are classified by the scanner but never listed; the
    // test is case-sensitive, so an upper-case extension matches nothing.
    for (const char* refused : {"rmp", "asx", "MP3", "flac", "mkv"}) {
        EXPECT_FALSE(scanTypeAccepts(*list, refused)) << refused;
    }
    // Descriptive text takes part: "video" occurs in several entries.
    EXPECT_TRUE(scanTypeAccepts(*list, "video"));
}

TEST_F(ScanTypeListTest, ReplacementAndTheChangeFlag) {
    writeConsumerIni("HALMERIX");
    ResetScanTypeList();
    SharedFolderSetChanged = 0;

    ReplaceScanTypeList({});
    EXPECT_TRUE(ScanTypeList()->empty());
    // An empty list accepts nothing.
    EXPECT_FALSE(scanTypeAccepts(*ScanTypeList(), "mp3"));
    // Replacing with an empty list leaves the change flag at 0; the non-empty replacement below
    // sets it to 1.
    EXPECT_EQ(SharedFolderSetChanged.load(), 0);

    ReplaceScanTypeList({"MP3", "WAV"});
    // Entries are stored as given, upper case included.
    EXPECT_EQ(*ScanTypeList(), (ScanTypeEntries{"MP3", "WAV"}));
    EXPECT_EQ(SharedFolderSetChanged.load(), 1);

    // A snapshot taken before a replacement stays as it was.
    const ScanTypeSnapshot before = ScanTypeList();
    // ResetScanTypeList replaces the list too, yet the earlier snapshot still holds its 2 entries.
    ResetScanTypeList();
    EXPECT_EQ(before->size(), 2u);
    EXPECT_EQ(ScanTypeList()->size(), 21u);
}

// The reader counts any size other than 1 (the small list) or 21 (the default list) as a torn
// list.
TEST_F(ScanTypeListTest, ReadersSeeWholeListsWhileTheUiReplacesIt) {
    const ScanTypeEntries small{"*.mp3"};
    ReplaceScanTypeList(small);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const ScanTypeSnapshot list = ScanTypeList();
            if (list->size() != 1 && list->size() != 21) ++torn;
        }
    });
    // Odd passes store the small list and even passes the default one, so 2000 passes end on the
    // small list.
    for (int i = 0; i < 2000; ++i) {
        if (i % 2) {
            ReplaceScanTypeList(small);
        } else {
            ReplaceScanTypeList(defaultScanTypes());
        }
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace velloran::app
