// The sheet's pages and the two menus, per brand and per moment.
#include "shell/sheet_model.h"

#include <gtest/gtest.h>

#include "app/server_interface.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

using app::SheetPage;

// Dereferences whatever brandTraits returns without a check, so only brands it knows may be
// passed.
const app::BrandTraits& traits(app::Brand brand) {
    return *app::brandTraits(brand);
}

// The expected order never changes: SharedFolder, then MediaFiles only when the switch is on, then
// System, then RadioList for Halmerix and Corvanth but not Tavro, then FileTypes and About.
TEST(SheetModel, PagesFollowTheBrandAndTheMediaFilesSwitch) {
    struct Case {
        app::Brand brand;
        bool mediaFiles;
        std::vector<SheetPage> pages;
    };
    const Case cases[] = {
        {app::Brand::Tavro,
         true,
         {SheetPage::SharedFolder, SheetPage::MediaFiles, SheetPage::System, SheetPage::FileTypes,
          SheetPage::About}},
        {app::Brand::Tavro,
         false,
         {SheetPage::SharedFolder, SheetPage::System, SheetPage::FileTypes, SheetPage::About}},
        {app::Brand::Halmerix,
         true,
         {SheetPage::SharedFolder, SheetPage::MediaFiles, SheetPage::System, SheetPage::RadioList,
          SheetPage::FileTypes, SheetPage::About}},
        {app::Brand::Corvanth,
         false,
         {SheetPage::SharedFolder, SheetPage::System, SheetPage::RadioList, SheetPage::FileTypes,
          SheetPage::About}},
    };
    for (const Case& c : cases) {
        // The streamed text names the brand and the switch of the case that failed.
        EXPECT_EQ(sheetPages(traits(c.brand), c.mediaFiles), c.pages)
            << traits(c.brand).name << " media files " << c.mediaFiles;
    }
}

// Keys that are set come from the file; missing ones fall back to their defaults.
// HideServerErrorPopup becomes 1, and the tray text for the drop window, which the file lacks,
// becomes the "Can't find this string" placeholder.
TEST(SheetModel, TextsComeFromTheLanguageFileWithTheirDefaults) {
    testing::ProgramFolder folder;
    folder.write("language/language_configure00.ini",
                 "[PropertySheet]\nTitle=Panel\nClose_Button_Name=&Shut\nMedia_Files_Enable=0\n"
                 "[MenuName]\nIDR_TASKBAR_OPEN_NAME=&Open\nIDR_TASKBAR_EXIT_NAME=&Quit\n");
    SheetTexts texts = readSheetTexts();
    EXPECT_EQ(texts.caption, "Panel");
    EXPECT_EQ(texts.closeButton, "&Shut");
    EXPECT_EQ(texts.mediaFilesEnable, 0);
    EXPECT_EQ(texts.hideServerErrorPopup, 1);  // missing: default 1
    EXPECT_EQ(texts.trayMenu[0], "&Open");
    EXPECT_EQ(texts.trayMenu[1], "Can't find this string");
    EXPECT_EQ(texts.trayMenu[3], "&Quit");
}

// Gives the four tray texts in the order open, drop window, about, exit, without reading any
// language file.
SheetTexts menuTexts() {
    SheetTexts texts;
    texts.trayMenu = {"Open", "Drop", "About", "Quit"};
    return texts;
}

// The MenuItem values read as command, text, checked, enabled and default. Open is checked because
// the sheet is visible, Drop is unchecked because the drop window is hidden, and Exit is the
// default item.
TEST(SheetModel, TrayMenuHasLanguageTextsExitAsDefaultAndChecks) {
    MenuState state{.upgradeBusy = false,
                    .sheetVisible = true,
                    .dropWindowExists = true,
                    .dropWindowVisible = false};
    auto items = trayMenu(traits(app::Brand::Halmerix), menuTexts(), state);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (MenuItem{app::kCommandShowMediaServer, "Open", true, true, false}));
    EXPECT_EQ(items[1], (MenuItem{app::kCommandShowDropWindow, "Drop", false, true, false}));
    EXPECT_EQ(items[2], (MenuItem{app::kCommandAbout, "About", false, true, false}));
    EXPECT_EQ(items[3], (MenuItem{app::kCommandExit, "Quit", false, true, true}));

    state.sheetVisible = false;
    state.dropWindowVisible = true;
    items = trayMenu(traits(app::Brand::Corvanth), menuTexts(), state);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);

    // A drop window closed for the rest of the run is never checked.
    state.dropWindowExists = false;
    items = trayMenu(traits(app::Brand::Corvanth), menuTexts(), state);
    EXPECT_FALSE(items[1].checked);
}

// Tavro leaves out the drop window item, so About moves up to the second place; only sheetVisible
// is set, and the other fields keep their defaults.
TEST(SheetModel, TavroTrayMenuHasThreeItemsWithoutTheDropWindow) {
    MenuState state{.sheetVisible = true};
    auto items = trayMenu(traits(app::Brand::Tavro), menuTexts(), state);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, app::kCommandShowMediaServer);
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].command, app::kCommandAbout);
    EXPECT_EQ(items[2].command, app::kCommandExit);
    EXPECT_TRUE(items[2].isDefault);
}

// upgradeBusy greys out every item of both menus, for all three brands.
TEST(SheetModel, EveryItemOfBothMenusIsGreyWhileTheUpgradeRuns) {
    MenuState state{.upgradeBusy = true, .sheetVisible = true, .dropWindowExists = true};
    for (app::Brand brand : {app::Brand::Tavro, app::Brand::Halmerix, app::Brand::Corvanth}) {
        for (const auto& items :
             {trayMenu(traits(brand), menuTexts(), state), dropWindowMenu(traits(brand), state)}) {
            for (const MenuItem& item : items)
                EXPECT_FALSE(item.enabled) << traits(brand).name << " " << item.text;
        }
    }
}

// The drop window menu uses fixed resource texts rather than the language file's, and none of its
// items is the default.
TEST(SheetModel, DropWindowMenuShowsTheResourceTextsWithoutDefault) {
    MenuState state{.sheetVisible = false, .dropWindowExists = true, .dropWindowVisible = true};
    auto items = dropWindowMenu(traits(app::Brand::Halmerix), state);
    ASSERT_EQ(items.size(), 4u);
    const char* texts[] = {"&Show Media Server", "&Show Drop Window", "&About...", "&Exit"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_FALSE(items[i].isDefault);
        EXPECT_TRUE(items[i].enabled);
    }
    EXPECT_TRUE(items[1].checked);
}

// On Enter, text gives Move, or Copy with Ctrl held, and no text gives None. On Over, Ctrl gives
// None rather than Copy.
TEST(SheetModel, DropFeedbackDependsOnTextAndCtrl) {
    struct Case {
        DragPhase phase;
        bool text, ctrl;
        DropEffect effect;
    };
    const Case cases[] = {
        {DragPhase::Enter, true, false, DropEffect::Move},
        {DragPhase::Enter, true, true, DropEffect::Copy},
        {DragPhase::Enter, false, false, DropEffect::None},
        {DragPhase::Over, true, false, DropEffect::Move},
        {DragPhase::Over, true, true, DropEffect::None},
        {DragPhase::Over, false, true, DropEffect::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropFeedback(c.phase, c.text, c.ctrl), c.effect)
            << int(c.phase) << c.text << c.ctrl;
}

}  // namespace
}  // namespace velloran::shell
