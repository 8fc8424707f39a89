// The three brand variants and what each one decides: default names, icons,
// pages, drop window, menus and the automatic live-update check.
#pragma once

#include <span>
#include <string_view>

namespace velloran::app {

enum class Brand { None, Tavro, Halmerix, Corvanth };

// The pages of the main sheet.
enum class SheetPage { SharedFolder, MediaFiles, System, RadioList, FileTypes, About };

// Which About page and About dialog a brand shows.
enum class AboutKind {
    LanguageTexts,  // CAboutPage: 19 texts from [AboutPage]; dialog caption [AboutDlg] "Dlg_Tittle"
    Halmerix,       // CHalmerixAboutPage: fixed picture and texts; fixed dialog
    Corvanth,       // CCorvanthAboutPage: fixed picture and texts; fixed dialog
};

struct BrandTraits {
    Brand brand;
    const char* name;                   // "TAVRO", "HALMERIX", "CORVANTH"
    const char* defaultServerName;      // written to "ServerName.change" when missing at start
    const char* systemPageDefaultName;  // the System page's default server name
    int iconId;                         // sheet and tray icon; also the tray icon's identifier
    bool hasDropWindow;
    int dropWindowBitmapId;  // 0 when there is no drop window
    // Pages in order; the Media Files page only when the language file enables it.
    std::span<const SheetPage> pages;
    AboutKind about;
    bool trayMenuHasShowDropItem;   // "Show Drop Window" in the tray menu
    bool automaticLiveUpdateCheck;  // at the first watchdog tick
    bool radioRefreshAfterDrop;     // refresh the internet radio list after a drop
};

// The tray icon's tooltip, the same for every brand.
inline constexpr char kTrayTooltip[] = "Media Server";

// Case-insensitive match with "TAVRO", "HALMERIX" and "CORVANTH"; Brand::None
// for anything else (the empty text and "Can't find this string" included).
Brand brandFromName(std::string_view name);

// The traits of a brand; nullptr for Brand::None.
const BrandTraits* brandTraits(Brand brand);

// The default server name of a brand; "" for Brand::None.
const char* defaultServerName(Brand brand);

}  // namespace velloran::app
