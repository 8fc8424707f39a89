/*
 * Tests FileTypeChoice, the file-type page. activate sets the ticks and decides whether the WMV
 * box shows, from the WMV switch in consumer.ini. leave turns the ticked boxes into the shared
 * scan type list, in the box table's order, one entry per box. SharedFolderSetChanged is raised to
 * 1 when that list has entries and stays 0 when nothing is ticked.
 */
#include "app/file_type_choice.h"

#include <gtest/gtest.h>

#include "app/scan_type_list.h"
#include "app/support/program_folder.h"

namespace velloran::app {
namespace {

using FileTypeChoiceTest = testing::ProgramFolderTest;

// One entry per box, in box order; a box that covers several extensions gives a single
// comma-joined entry.
const std::vector<std::string> kAllTwenty = {
    "mp4",      "vob,m2v,mpeg2", "dat,m1v",     "mpg,mpeg,avi", "wmv",
    "tif,tiff", "jpg,jpe,jpeg",  "jp2,jpc,j2k", "gif",          "bmp",
    "png",      "wma",           "wav",         "m3u,pls",      "mp3",
    "mp2",      "aif,aiff",      "lpcm",        "mp1,mpa",      "ogg"};

TEST_F(FileTypeChoiceTest, LeavingWithEverythingTickedGivesTheTableInOrder) {
    // Runs once with the switch on and once with it off; when it is off, the entry at kWmvBoxIndex
    // is left out.
    for (int wmv : {1, 0}) {
        writeConsumerIni("HALMERIX", wmv);
        SharedFolderSetChanged = 0;
        FileTypeChoice choice;
        choice.activate();
        EXPECT_EQ(choice.wmvVisible(), wmv == 1);
        choice.leave();
        std::vector<std::string> expected = kAllTwenty;
        if (!wmv) expected.erase(expected.begin() + kWmvBoxIndex);
        EXPECT_EQ(*ScanTypeList(), expected) << "WMV=" << wmv;
        EXPECT_EQ(SharedFolderSetChanged.load(), 1);
        // "m2v" is found inside the entry "vob,m2v,mpeg2", so the accept test searches within
        // entries rather than matching whole entries.
        EXPECT_TRUE(scanTypeAccepts(*ScanTypeList(), "m2v"));
    }
}

TEST_F(FileTypeChoiceTest, AllClearedEmptiesTheListWithoutRaisingTheChangeFlag) {
    writeConsumerIni("HALMERIX", 1);
    ResetScanTypeList();
    SharedFolderSetChanged = 0;
    FileTypeChoice choice;
    choice.activate();
    choice.clearAll();
    choice.leave();
    EXPECT_TRUE(ScanTypeList()->empty());
    EXPECT_EQ(SharedFolderSetChanged.load(), 0);
}

TEST_F(FileTypeChoiceTest, HiddenWmvIsUntickedAtEveryActivationButSelectAllTicksIt) {
    writeConsumerIni("HALMERIX", 0);
    FileTypeChoice choice;
    choice.activate();
    EXPECT_FALSE(choice.ticked(kWmvBoxIndex));
    // selectAll ticks every box, the hidden WMV box included, so the next leave gives all twenty
    // entries.
    choice.selectAll();
    EXPECT_TRUE(choice.ticked(kWmvBoxIndex));
    EXPECT_FALSE(choice.wmvVisible());
    choice.leave();
    EXPECT_EQ(*ScanTypeList(), kAllTwenty);

    // After this second activation WMV is unticked again and box 0 is cleared, so 20 − 2 = 18
    // entries remain, and the list starts with box 1.
    choice.activate();  // the next visit hides and unticks it again
    choice.setTicked(0, false);
    choice.leave();
    EXPECT_EQ(ScanTypeList()->size(), 18u);
    EXPECT_EQ(ScanTypeList()->front(), "vob,m2v,mpeg2");
}

// Checks control ids, captions and groups at fixed indices of the box table.
TEST(FileTypeBoxes, ControlsCaptionsAndGroups) {
    const auto& boxes = fileTypeBoxes();
    EXPECT_EQ(boxes[kWmvBoxIndex].controlId, 1135);
    EXPECT_STREQ(boxes[kWmvBoxIndex].caption, "WMV");
    EXPECT_EQ(boxes[5].group, FileTypeGroup::Photo);
    EXPECT_EQ(boxes[11].group, FileTypeGroup::Audio);
    EXPECT_EQ(boxes[19].controlId, 1078);
}

}  // namespace
}  // namespace velloran::app
