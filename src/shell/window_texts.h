// The texts of the main window, its tray menu, the drop window and the About
// windows: the language file's keys, one table per section, and the fixed
// texts that no language file changes. Widgets take their texts from here,
// never from string literals of their own.
#pragma once

#include <array>
#include <string>

namespace velloran::shell {

struct LanguageKey {
    const char* section;
    const char* key;
};

// [PropertySheet]
namespace sheet_keys {
inline constexpr char kSection[] = "PropertySheet";
inline constexpr LanguageKey kTitle{kSection, "Title"};
inline constexpr LanguageKey kCloseButton{kSection, "Close_Button_Name"};
inline constexpr LanguageKey kMediaFilesEnable{kSection, "Media_Files_Enable"};  // default 1
inline constexpr LanguageKey kHideServerErrorPopup{kSection, "Hide_Server_Error_Popup"};
}  // namespace sheet_keys

// [MenuName]: the four items of the tray menu, in menu order.
namespace menu_keys {
inline constexpr char kSection[] = "MenuName";
inline constexpr std::array<LanguageKey, 4> kTrayItems{{
    {kSection, "IDR_TASKBAR_OPEN_NAME"},
    {kSection, "IDR_TASKBAR_SHOWDRAP_NAME"},
    {kSection, "IDR_TASKBAR_ABOUT_NAME"},
    {kSection, "IDR_TASKBAR_EXIT_NAME"},
}};
}  // namespace menu_keys

// [AboutPage] and [AboutDlg]: the TAVRO About page and dialog.
namespace about_keys {
inline constexpr char kPageSection[] = "AboutPage";
inline constexpr LanguageKey kTabCaption{kPageSection, "Tag_Name"};
inline constexpr size_t kTavroTextCount = 19;
// "Tavro_Words0", then "Tavro_Word1" ... "Tavro_Word18" (the first key has
// the plural; the language files spell it so).
std::string tavroTextKey(size_t index);
inline constexpr LanguageKey kDialogCaption{"AboutDlg", "Dlg_Tittle"};
}  // namespace about_keys

// Texts that no language file changes.
namespace fixed_texts {
inline constexpr char kTrayTooltip[] = "Media Server";
// "TaskBarOperate": the menu resource's own texts (the drop window's menu
// shows these; the tray menu replaces them with the language texts).
inline constexpr std::array<const char*, 4> kMenuResourceItems{
    "&Show Media Server", "&Show Drop Window", "&About...", "&Exit"};
inline constexpr char kDropTargetFailed[] = "Create drag windwo false";
inline constexpr char kDropTargetFailedCaption[] = "error";
inline constexpr char kOleFailed[] = "Ole Initialization Failed";
// The About page's tab and the fixed About dialogs' caption (HALMERIX, CORVANTH).
inline constexpr char kAboutCaption[] = "About";
inline constexpr char kVersionLine[] = "Media Server Version 1.04";
inline constexpr char kOk[] = "OK";
}  // namespace fixed_texts

// The two lines of brand text of the fixed About windows (the first is shown
// above the version line, the second below it).
struct FixedAboutTexts {
    const char* line1;
    const char* line2;
};
inline constexpr FixedAboutTexts kHalmerixAbout{"Halmerix Media Server",
                                                "Copyright (C) Halmerix. All rights reserved."};
inline constexpr FixedAboutTexts kCorvanthAbout{"Corvanth Media Server",
                                                "Copyright (C) Corvanth. All rights reserved."};

// The language lookup through a key of the tables above (80-character texts).
std::string languageText(const LanguageKey& key);

}  // namespace velloran::shell
