// The show/hide rules of the main sheet and the drop window, without widgets:
// the two menu toggles (the only writers of the stored hide flags), the
// stored flags applied at the first show, the last size state that a tray
// click restores, and closing, which hides the sheet to the tray (or, where
// the desktop offers no tray, minimises it so that it can always be reached
// again).
#pragma once

#include "shell/sheet_model.h"

namespace velloran::shell {

// The windows as the front shows them.
class SheetWindows {
  public:
    virtual ~SheetWindows() = default;
    virtual bool sheetVisible() const = 0;
    virtual void showSheet(bool maximised) = 0;
    virtual void hideSheet() = 0;
    virtual void minimiseSheet() = 0;
    virtual void bringSheetToFront() = 0;
    virtual bool dropWindowExists() const = 0;
    virtual bool dropWindowVisible() const = 0;
    virtual void setDropWindowVisible(bool visible) = 0;
    // False where the desktop has no notification area.
    virtual bool trayAvailable() const = 0;
};

// The last size state: 1 after a maximise, 2 after a restore, 0 before either.
enum class SizeState { None = 0, Maximised = 1, Restored = 2 };

enum class WindowSize { Minimised, Maximised, Restored };

class SheetState {
  public:
    explicit SheetState(SheetWindows& windows) : windows_(windows) {}

    // Command 32771: toggle the sheet and write MainWindowFlag.
    void showMediaServerCommand();
    // Command 32772: toggle the drop window (when it exists) and write
    // DropWindowFlag.
    void showDropWindowCommand();
    // The first show of the sheet: the stored hide flags, once.
    void firstShown();
    bool hideFlagsApplied() const { return hideFlagsApplied_; }
    // Close button, Esc, Enter, the close box, WM_REQUEST_HIDE.
    void closeRequested();
    // Left click on the tray icon.
    void trayClicked();
    // WM_REQUEST_SHOW.
    void showRequested();
    // The sheet was minimised, maximised or restored (or resized by its
    // border). Ignored before the first show.
    void sizeChanged(WindowSize size);

    SizeState lastSizeState() const { return sizeState_; }
    MenuState menuState(bool upgradeBusy) const;

  private:
    void showInLastState();

    SheetWindows& windows_;
    SizeState sizeState_ = SizeState::None;
    bool hideFlagsApplied_ = false;
};

}  // namespace velloran::shell
