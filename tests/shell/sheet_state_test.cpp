// The show/hide rules of the sheet and the drop window, and who writes the
// stored hide flags.
#include "shell/sheet_state.h"

#include <gtest/gtest.h>

#include "app/config_keys.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

// Records what SheetState asks of the windows. It starts with the sheet and drop window visible
// and a tray available. showSheet clears minimised and takes maximised from its argument, and
// raised counts calls to bring the sheet to the front.
struct FakeWindows : SheetWindows {
    bool sheet = true, minimised = false, maximised = false;
    bool drop = true, dropExists = true, tray = true;
    int raised = 0;
    bool sheetVisible() const override { return sheet; }
    void showSheet(bool max) override {
        sheet = true;
        minimised = false;
        maximised = max;
    }
    void hideSheet() override { sheet = false; }
    void minimiseSheet() override { minimised = true; }
    void bringSheetToFront() override { ++raised; }
    bool dropWindowExists() const override { return dropExists; }
    bool dropWindowVisible() const override { return drop; }
    void setDropWindowVisible(bool v) override { drop = v; }
    bool trayAvailable() const override { return tray; }
};

// Reads back the stored hide flag of each window through app::windowHideFlag, so the tests see
// what SheetState wrote.
int mainFlag() {
    return app::windowHideFlag(app::kMainWindowSelector);
}
int dropFlag() {
    return app::windowHideFlag(app::kDropWindowSelector);
}

class SheetStateTest : public ::testing::Test {
  protected:
    testing::ProgramFolder folder_;
    FakeWindows windows_;
    // Declared after windows_, so it is constructed after the fake it holds.
    SheetState state_{windows_};
};

// On the visible sheet, the media server command hides it, stores flag 1, and brings the sheet to
// the front once.
TEST_F(SheetStateTest, MenuTogglesWriteTheFlagsAndNothingElseDoes) {
    state_.firstShown();
    state_.showMediaServerCommand();
    EXPECT_FALSE(windows_.sheet);
    EXPECT_EQ(mainFlag(), 1);
    EXPECT_EQ(windows_.raised, 1);

    // A tray click shows it again but leaves the flag: it starts hidden next time.
    state_.trayClicked();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_EQ(mainFlag(), 1);
    // Closing, showing and minimising change what is visible but leave the stored flag at 1.
    state_.closeRequested();
    state_.showRequested();
    state_.sizeChanged(WindowSize::Minimised);
    EXPECT_EQ(mainFlag(), 1);

    state_.showMediaServerCommand();  // hidden by minimising: shown again
    EXPECT_TRUE(windows_.sheet);
    EXPECT_EQ(mainFlag(), 0);

    state_.showDropWindowCommand();
    EXPECT_FALSE(windows_.drop);
    EXPECT_EQ(dropFlag(), 1);
    state_.showDropWindowCommand();
    EXPECT_TRUE(windows_.drop);
    EXPECT_EQ(dropFlag(), 0);

    // A drop window closed for the run: the toggle does nothing.
    windows_.dropExists = false;
    state_.showDropWindowCommand();
    EXPECT_EQ(dropFlag(), 0);
}

// The size change comes before firstShown, so it isn't recorded. The first firstShown applies both
// stored flags and hides both windows; the second one, with both windows shown again, leaves them
// visible.
TEST_F(SheetStateTest, StoredFlagsHideBothWindowsAtTheFirstShowOnly) {
    app::setWindowHideFlag(app::kMainWindowSelector, true);
    app::setWindowHideFlag(app::kDropWindowSelector, true);
    state_.sizeChanged(WindowSize::Maximised);  // before the first show: not recorded
    EXPECT_EQ(state_.lastSizeState(), SizeState::None);
    state_.firstShown();
    EXPECT_TRUE(state_.hideFlagsApplied());
    EXPECT_FALSE(windows_.sheet);
    EXPECT_FALSE(windows_.drop);
    windows_.sheet = windows_.drop = true;
    state_.firstShown();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_TRUE(windows_.drop);
}

// The maximised state is remembered across a close, so the tray click brings the sheet back
// maximised. Minimising isn't recorded as a size state: the last state stays Restored, and
// showRequested brings the sheet back unmaximised.
TEST_F(SheetStateTest, TrayClickRestoresTheLastSizeState) {
    state_.firstShown();
    EXPECT_EQ(state_.lastSizeState(), SizeState::None);
    state_.sizeChanged(WindowSize::Maximised);
    state_.closeRequested();
    EXPECT_FALSE(windows_.sheet);
    state_.trayClicked();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_TRUE(windows_.maximised);

    state_.sizeChanged(WindowSize::Restored);
    state_.sizeChanged(WindowSize::Minimised);  // minimising hides it to the tray
    EXPECT_FALSE(windows_.sheet);
    EXPECT_EQ(state_.lastSizeState(), SizeState::Restored);
    state_.showRequested();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_FALSE(windows_.maximised);
}

// With no tray, the stored hide flag, a close request and minimising all leave the sheet visible;
// the first two minimise it instead of hiding it.
TEST_F(SheetStateTest, WithoutATrayClosingMinimisesInsteadOfHiding) {
    windows_.tray = false;
    app::setWindowHideFlag(app::kMainWindowSelector, true);
    state_.firstShown();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_TRUE(windows_.minimised);
    windows_.minimised = false;
    state_.closeRequested();
    EXPECT_TRUE(windows_.sheet);
    EXPECT_TRUE(windows_.minimised);
    state_.sizeChanged(WindowSize::Minimised);
    EXPECT_TRUE(windows_.sheet);
}

TEST_F(SheetStateTest, MenuStateReportsWhatIsShown) {
    windows_.sheet = false;
    // upgradeBusy is simply the argument passed in; the visibility fields come from the windows.
    MenuState state = state_.menuState(true);
    EXPECT_TRUE(state.upgradeBusy);
    EXPECT_FALSE(state.sheetVisible);
    EXPECT_TRUE(state.dropWindowExists);
    EXPECT_TRUE(state.dropWindowVisible);
    windows_.dropExists = false;
    // A drop window that no longer exists reports hidden, even though the fake's drop field is
    // still true.
    EXPECT_FALSE(state_.menuState(false).dropWindowVisible);
}

}  // namespace
}  // namespace velloran::shell
