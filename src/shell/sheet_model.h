// The main sheet's and its menus' rules without widgets: which pages a brand
// shows and in what order, the texts the sheet reads at construction, the
// items of the tray menu and of the drop window's menu, and the drop
// target's feedback. The Qt front builds its tabs and menus from these.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/brand.h"

namespace velloran::shell {

// What the sheet reads from the language file when it is constructed.
struct SheetTexts {
    std::string caption;      // [PropertySheet] "Title"
    std::string closeButton;  // [PropertySheet] "Close_Button_Name"
    // [MenuName]: Show Media Server, Show Drop Window, About, Exit.
    std::array<std::string, 4> trayMenu;
    int mediaFilesEnable = 1;      // [PropertySheet] "Media_Files_Enable"
    int hideServerErrorPopup = 1;  // [PropertySheet] "Hide_Server_Error_Popup"
};
SheetTexts readSheetTexts();

// The brand's pages in order; the Media Files page only when enabled.
std::vector<app::SheetPage> sheetPages(const app::BrandTraits& brand, bool mediaFilesEnabled);

// Caption-independent identifier of a page (screenshots, tests, logs).
const char* sheetPageName(app::SheetPage page);
// The page's tab caption: its "Tag_Name" language text, the radio page's
// resource caption, the fixed "About" of the HALMERIX and CORVANTH About pages.
std::string sheetPageCaption(app::SheetPage page, const app::BrandTraits& brand);

struct MenuItem {
    int command = 0;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool isDefault = false;
    bool operator==(const MenuItem&) const = default;
};

// What a menu shows depends on the moment it opens.
struct MenuState {
    bool upgradeBusy = false;  // UpgradeBusy == 1: every item grey
    bool sheetVisible = false;
    bool dropWindowExists = false;
    bool dropWindowVisible = false;
};

// The tray icon's menu: the language texts, Exit as the default item, no
// "Show Drop Window" for a brand without a drop window.
std::vector<MenuItem> trayMenu(const app::BrandTraits& brand, const SheetTexts& texts,
                               const MenuState& state);
// The drop window's menu: the resource texts, no default item, nothing
// removed. The check marks follow the same rule as the tray menu's (the
// sheet receives the menu's opening either way).
std::vector<MenuItem> dropWindowMenu(const app::BrandTraits& brand, const MenuState& state);

// The drop target's answer while something is dragged over the drop window.
enum class DropEffect { None, Copy, Move };
enum class DragPhase { Enter, Over };
DropEffect dropFeedback(DragPhase phase, bool offersText, bool ctrlHeld);

}  // namespace velloran::shell
