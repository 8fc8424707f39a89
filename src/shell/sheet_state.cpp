/*
 * Drives the sheet and the drop window through the SheetWindows interface and records each menu
 * toggle with app::setWindowHideFlag. firstShown reads the stored flags once and then sets
 * hideFlagsApplied_. sizeChanged ignores every report until that latch is set, so the size state
 * only follows changes made after the first show. showInLastState reopens the sheet maximised only
 * when the last recorded size was Maximised; None and Restored both reopen it restored.
 */
#include "shell/sheet_state.h"

#include "app/config_keys.h"

namespace velloran::shell {

void SheetState::showInLastState() {
    windows_.showSheet(sizeState_ == SizeState::Maximised);
}

void SheetState::showMediaServerCommand() {
    if (windows_.sheetVisible()) {
        windows_.hideSheet();
        // The flag written matches the new state: hiding writes true, so the next firstShown
        // closes the sheet again.
        app::setWindowHideFlag(app::kMainWindowSelector, true);
    } else {
        showInLastState();
        app::setWindowHideFlag(app::kMainWindowSelector, false);
    }
    windows_.bringSheetToFront();
}

void SheetState::showDropWindowCommand() {
    if (!windows_.dropWindowExists()) return;
    // hide is the current visibility, so it is both the inverse of the new visibility and the flag
    // to store: a shown drop window is hidden and its flag set to true.
    const bool hide = windows_.dropWindowVisible();
    windows_.setDropWindowVisible(!hide);
    app::setWindowHideFlag(app::kDropWindowSelector, hide);
}

void SheetState::firstShown() {
    if (hideFlagsApplied_) return;
    hideFlagsApplied_ = true;
    // The drop window is hidden only when the flag reads exactly 1, the window exists and it is
    // currently shown.
    if (app::windowHideFlag(app::kDropWindowSelector) == 1 && windows_.dropWindowExists() &&
        windows_.dropWindowVisible()) {
        windows_.setDropWindowVisible(false);
    }
    // A stored main-window flag of 1 goes through closeRequested, so without a tray the sheet is
    // minimised rather than hidden.
    if (app::windowHideFlag(app::kMainWindowSelector) == 1) closeRequested();
}

void SheetState::closeRequested() {
    // Without a notification area a hidden sheet could never be shown again:
    // it goes to the task bar instead.
    if (windows_.trayAvailable())
        windows_.hideSheet();
    else
        windows_.minimiseSheet();
}

void SheetState::trayClicked() {
    windows_.bringSheetToFront();
    showInLastState();
}

void SheetState::showRequested() {
    showInLastState();
}

void SheetState::sizeChanged(WindowSize size) {
    if (!hideFlagsApplied_) return;
    switch (size) {
        case WindowSize::Minimised:
            if (windows_.trayAvailable()) windows_.hideSheet();
            break;
        case WindowSize::Maximised:
            sizeState_ = SizeState::Maximised;
            break;
        case WindowSize::Restored:
            sizeState_ = SizeState::Restored;
            break;
    }
}

MenuState SheetState::menuState(bool upgradeBusy) const {
    MenuState state;
    state.upgradeBusy = upgradeBusy;
    state.sheetVisible = windows_.sheetVisible();
    state.dropWindowExists = windows_.dropWindowExists();
    // dropWindowVisible is asked only when the window exists, so a missing drop window always
    // reports not visible.
    state.dropWindowVisible = state.dropWindowExists && windows_.dropWindowVisible();
    return state;
}

}  // namespace velloran::shell
