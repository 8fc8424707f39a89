/*
 * Tests the file types page. It checks the page's captions and groups, that every box starts
 * ticked, and how pageLeaving rewrites the shared scan type list from the ticked boxes in the
 * table's order. The brand's [TypeOption] WMV value decides, at each pageActivated, whether the
 * WMV box is shown and ticked. SharedFolderSetChanged records whether a leave changed the list.
 * Each test builds a PageFolder first, so the page reads a fresh consumer.ini and language.ini
 * from the temporary current directory.
 */
#include "ui/shell/file_types_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "app/scan_type_list.h"
#include "ui/shell/page_folder.h"

namespace velloran::ui {
namespace {

TEST(FileTypesPage, TextsGroupsAndTheTwentyBoxesAllTicked) {
    uitest::PageFolder folder;
    FileTypesPage page;
    EXPECT_EQ(page.windowTitle(), "File Types");
    QStringList groups;
    for (auto* g : page.findChildren<QGroupBox*>()) groups << g->title();
    EXPECT_EQ(groups, (QStringList{"File types to share", "Video", "Photo", "Audio"}));
    EXPECT_EQ(page.selectAllButton()->text(), "Selec&t All");
    EXPECT_EQ(page.clearAllButton()->text(), "Clea&r All");
    for (size_t i = 0; i < app::kFileTypeBoxCount; ++i) {
        EXPECT_TRUE(page.box(i)->isChecked()) << i;
        EXPECT_EQ(page.box(i)->text(), app::fileTypeBoxes()[i].caption);
    }
    // A box's group is the title of its direct parent widget. The WMV box sits under Video, box 5
    // under Photo and box 19, the last of the twenty, under Audio.
    auto groupOf = [&](size_t i) {
        return qobject_cast<QGroupBox*>(page.box(i)->parentWidget())->title();
    };
    EXPECT_EQ(groupOf(app::kWmvBoxIndex), "Video");
    EXPECT_EQ(groupOf(5), "Photo");
    EXPECT_EQ(groupOf(19), "Audio");
}

TEST(FileTypesPage, LeavingReplacesTheScanTypesInTheTablesOrder) {
    uitest::PageFolder folder;
    struct Case {
        int wmv;
        size_t entries;
    } cases[] = {{1, 20}, {0, 19}};
    for (const Case& c : cases) {
        folder.setBrand("HALMERIX", "[TypeOption]\nWMV=" + std::to_string(c.wmv) + "\n");
        FileTypesPage page;
        page.show();
        page.pageActivated();
        EXPECT_EQ(page.box(app::kWmvBoxIndex)->isHidden(), c.wmv == 0);
        EXPECT_EQ(page.box(app::kWmvBoxIndex)->isChecked(), c.wmv == 1);
        EXPECT_TRUE(page.pageLeaving());
        const auto list = app::ScanTypeList();
        ASSERT_EQ(list->size(), c.entries) << "WMV=" << c.wmv;
        EXPECT_EQ(list->front(), "mp4");
        EXPECT_EQ((*list)[1], "vob,m2v,mpeg2");
        EXPECT_EQ(list->back(), "ogg");
        EXPECT_EQ(app::scanTypeAccepts(*list, "wmv"), c.wmv == 1);
    }
}

TEST(FileTypesPage, ClearAllEmptiesTheListWithoutTheChangeFlagAndSelectAllTicksAHiddenWmv) {
    uitest::PageFolder folder;
    folder.setBrand("CORVANTH", "[TypeOption]\nWMV=0\n");
    FileTypesPage page;
    page.show();
    page.pageActivated();

    // The flag is reset so the check below sees only this leave. Emptying the list through Clear
    // All leaves it at 0.
    app::SharedFolderSetChanged = 0;
    QTest::mouseClick(page.clearAllButton(), Qt::LeftButton);
    for (size_t i = 0; i < app::kFileTypeBoxCount; ++i) EXPECT_FALSE(page.box(i)->isChecked());
    page.pageLeaving();
    EXPECT_TRUE(app::ScanTypeList()->empty());
    EXPECT_EQ(app::SharedFolderSetChanged.load(), 0);

    page.pageActivated();
    // Select All ticks the WMV box even though WMV=0 keeps it hidden. After MP4 is unticked,
    // leaving writes 20 - 1 = 19 entries, with "wmv" moved up to index 3, and this change sets the
    // flag to 1.
    QTest::mouseClick(page.selectAllButton(), Qt::LeftButton);
    EXPECT_TRUE(page.box(app::kWmvBoxIndex)->isChecked());
    EXPECT_TRUE(page.box(app::kWmvBoxIndex)->isHidden());
    page.box(0)->click();  // untick MP4 by hand
    page.pageLeaving();
    const auto list = app::ScanTypeList();
    ASSERT_EQ(list->size(), 19u);
    EXPECT_EQ(list->front(), "vob,m2v,mpeg2");
    EXPECT_EQ((*list)[3], "wmv");
    EXPECT_EQ(app::SharedFolderSetChanged.load(), 1);

    page.pageActivated();  // the next visit hides and unticks it again
    EXPECT_FALSE(page.box(app::kWmvBoxIndex)->isChecked());
}

}  // namespace
}  // namespace velloran::ui
