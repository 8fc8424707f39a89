// The main sheet on the offscreen platform: its pages per brand, its texts,
// hiding and showing, the menus and the stored hide flags.
#include "ui/shell/property_sheet.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/process_flags.h"
#include "app/server_interface.h"
#include "ui/support/ui_program_folder.h"
#include "ui/shell/sheet_page.h"

namespace velloran::ui {
namespace {

using uitest::UiProgramFolder;

CMyPropertySheet::Options noTray() {
    CMyPropertySheet::Options options;
    options.trayAvailable = true;  // the offscreen platform has none; the rules assume one
    return options;
}

// Captions are collected in tab order, so the comparison checks both which pages exist and their
// order.
QStringList tabCaptions(const CMyPropertySheet& sheet) {
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i) captions << sheet.tabs()->tabText(i);
    return captions;
}

// This default wait is 5 s, shorter than the 60 s of uitest::waitFor.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    return QTest::qWaitFor(condition, ms);
}

// The brand is matched whatever its case ("corvanth", "Tavro"). The Internet Radio List page
// appears for HALMERIX and CORVANTH but not TAVRO. Media Files appears only when
// Media_Files_Enable is "1", e.g. CORVANTH with "0" has five tabs.
TEST(PropertySheet, PagesAndCaptionsPerBrandAndMediaFilesSwitch) {
    struct Case {
        const char* brand;
        const char* mediaFiles;
        QStringList tabs;
    };
    const Case cases[] = {
        {"HALMERIX",
         "1",
         {"Shared Folder", "Media Files", "System", "Internet Radio List", "File Types", "About"}},
        {"corvanth",
         "0",
         {"Shared Folder", "System", "Internet Radio List", "File Types", "About"}},
        {"Tavro", "1", {"Shared Folder", "Media Files", "System", "File Types", "About"}},
        {"TAVRO", "0", {"Shared Folder", "System", "File Types", "About"}},
    };
    for (const Case& c : cases) {
        UiProgramFolder folder(c.brand);
        folder.setLanguageText("PropertySheet", "Media_Files_Enable", c.mediaFiles);
        CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
        EXPECT_EQ(tabCaptions(sheet), c.tabs) << c.brand << " " << c.mediaFiles;
        EXPECT_EQ(sheet.windowTitle().toStdString(), folder.title());
        // Minimise and maximise boxes only with the Media Files page.
        const bool minMax = sheet.windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(minMax, std::string(c.mediaFiles) == "1") << c.brand;
    }
}

TEST(PropertySheet, CloseButtonTextComesFromTheLanguageFile) {
    UiProgramFolder folder("HALMERIX");
    folder.setLanguageText("PropertySheet", "Close_Button_Name", "&Schliessen");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    EXPECT_EQ(sheet.closeButton()->text(), "&Schliessen");
}

TEST(PropertySheet, EscEnterCloseButtonAndCloseBoxHideTheSheet) {
    UiProgramFolder folder("HALMERIX");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    sheet.show();
    // The hide flags are applied some time after the first show. Waiting for that step keeps it
    // from hiding the sheet partway through the loop below.
    ASSERT_TRUE(waitFor([&] { return sheet.state().hideFlagsApplied(); }));
    const std::function<void()> ways[] = {
        [&] { QTest::keyClick(&sheet, Qt::Key_Escape); },
        [&] { QTest::keyClick(&sheet, Qt::Key_Return); },
        [&] { QTest::mouseClick(sheet.closeButton(), Qt::LeftButton); },
        [&] { sheet.close(); },
    };
    for (const auto& way : ways) {
        // Each way starts from a visible, normal sheet, so a failure points at that way alone.
        sheet.showNormal();
        ASSERT_TRUE(sheet.isVisible());
        way();
        EXPECT_FALSE(sheet.isVisible());
    }
    // None of these writes the stored flag.
    EXPECT_EQ(app::windowHideFlag(app::kMainWindowSelector), 0);
}

// The flag is stored before the sheet is built. The sheet still gets shown and is then hidden from
// the event loop, so the hiding has to be polled, not checked right after show().
TEST(PropertySheet, StoredMainWindowFlagHidesTheSheetAtItsFirstShow) {
    UiProgramFolder folder("CORVANTH");
    app::setWindowHideFlag(app::kMainWindowSelector, true);
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    sheet.show();
    EXPECT_TRUE(waitFor([&] { return !sheet.isVisible(); }));
}

// There are three tray items, with Exit last and as the default item. Its text comes from the
// MenuName section.
TEST(PropertySheet, TrayMenuItemsTextsAndGreyWhileUpgradeRuns) {
    UiProgramFolder folder("TAVRO");
    folder.setLanguageText("MenuName", "IDR_TASKBAR_EXIT_NAME", "&Beenden");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    auto items = sheet.trayMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].text, "&Beenden");
    EXPECT_TRUE(items[2].isDefault);
    // While UpgradeBusy is set, every tray item is greyed out.
    app::UpgradeBusy = 1;
    for (const auto& item : sheet.trayMenuItems()) EXPECT_FALSE(item.enabled);
    // A command that still arrives does nothing while the upgrade runs.
    sheet.runCommand(app::kCommandExit);
    EXPECT_FALSE(sheet.core().ended());
    // UpgradeBusy is process-wide, so it is cleared for the tests that follow in the same run.
    app::UpgradeBusy = 0;
}

// Each Show Media Server command flips visibility. Hiding stores the main window hide flag as 1
// and showing stores 0, and tray item 0's tick follows visibility.
TEST(PropertySheet, ShowMediaServerTogglesAndWritesTheFlag) {
    UiProgramFolder folder("HALMERIX");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.state().hideFlagsApplied(); }));
    EXPECT_TRUE(sheet.trayMenuItems()[0].checked);
    sheet.runCommand(app::kCommandShowMediaServer);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(app::windowHideFlag(app::kMainWindowSelector), 1);
    EXPECT_FALSE(sheet.trayMenuItems()[0].checked);
    sheet.runCommand(app::kCommandShowMediaServer);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(app::windowHideFlag(app::kMainWindowSelector), 0);
}

}  // namespace
}  // namespace velloran::ui

namespace velloran::ui {
namespace {

// A tray click brings the sheet back in the size state it last had while visible. A sheet that was
// maximised when Esc hid it returns maximised. A minimised sheet goes to the tray and returns
// restored, neither maximised nor minimised.
TEST(PropertySheet, TrayClickBringsTheSheetBackInItsLastSizeState) {
    uitest::UiProgramFolder folder("HALMERIX");
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), noTray());
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.state().hideFlagsApplied(); }));
    sheet.showMaximized();
    // lastSizeState follows the window's state change only once the event loop has run, so it is
    // polled.
    ASSERT_TRUE(
        waitFor([&] { return sheet.state().lastSizeState() == shell::SizeState::Maximised; }));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    ASSERT_FALSE(sheet.isVisible());
    sheet.state().trayClicked();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.isMaximized());

    sheet.showNormal();
    ASSERT_TRUE(
        waitFor([&] { return sheet.state().lastSizeState() == shell::SizeState::Restored; }));
    // Minimising hides it to the tray; the tray brings it back restored.
    sheet.showMinimized();
    ASSERT_TRUE(waitFor([&] { return !sheet.isVisible(); }));
    sheet.state().trayClicked();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.isMaximized());
    EXPECT_FALSE(sheet.isMinimized());
}

}  // namespace
}  // namespace velloran::ui
