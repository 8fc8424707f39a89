/*
 * Builds the data the property sheet and its menus show. This covers texts from the language file,
 * the pages a brand offers, page names and captions, the tray and drop-window menus, and
 * drag-and-drop feedback. trayMenu and dropWindowMenu both build on menu(), which lays out four
 * commands in a fixed order; trayMenu then adjusts that list per brand.
 */
#include "shell/sheet_model.h"

#include "app/configuration.h"
#include "app/server_interface.h"
#include "shell/window_texts.h"

namespace velloran::shell {

SheetTexts readSheetTexts() {
    SheetTexts texts;
    texts.caption = languageText(sheet_keys::kTitle);
    texts.closeButton = languageText(sheet_keys::kCloseButton);
    // One language entry per tray item, in the order of kCommands.
    for (size_t i = 0; i < texts.trayMenu.size(); ++i)
        texts.trayMenu[i] = languageText(menu_keys::kTrayItems[i]);
    // Both flags are language-file integers, with 1 passed as the value for a missing entry.
    texts.mediaFilesEnable = app::languageInt(sheet_keys::kMediaFilesEnable.section,
                                              sheet_keys::kMediaFilesEnable.key, 1);
    texts.hideServerErrorPopup = app::languageInt(sheet_keys::kHideServerErrorPopup.section,
                                                  sheet_keys::kHideServerErrorPopup.key, 1);
    return texts;
}

std::vector<app::SheetPage> sheetPages(const app::BrandTraits& brand, bool mediaFilesEnabled) {
    std::vector<app::SheetPage> pages;
    // The brand's page order is kept; only the media-files page is dropped, and only when
    // disabled.
    for (app::SheetPage page : brand.pages) {
        if (page == app::SheetPage::MediaFiles && !mediaFilesEnabled) continue;
        pages.push_back(page);
    }
    return pages;
}

// Fixed ASCII names per page; "page" is returned for a value outside the listed cases.
const char* sheetPageName(app::SheetPage page) {
    switch (page) {
        case app::SheetPage::SharedFolder:
            return "shared-folder";
        case app::SheetPage::MediaFiles:
            return "media-files";
        case app::SheetPage::System:
            return "system";
        case app::SheetPage::RadioList:
            return "radio-list";
        case app::SheetPage::FileTypes:
            return "file-types";
        case app::SheetPage::About:
            return "about";
    }
    return "page";
}

std::string sheetPageCaption(app::SheetPage page, const app::BrandTraits& brand) {
    switch (page) {
        case app::SheetPage::SharedFolder:
            return app::languageText("SharedFolderTag", "Tag_Name");
        case app::SheetPage::MediaFiles:
            return app::languageText("MediaFiles", "Tag_Name");
        case app::SheetPage::System:
            return app::languageText("SystemTag", "Tag_Name");
        case app::SheetPage::RadioList:
            // This caption is a fixed English text, not read from the language file.
            return "Internet Radio List";
        case app::SheetPage::FileTypes:
            return app::languageText("FileTypesTag", "Tag_Name");
        case app::SheetPage::About:
            // The brand decides whether the About caption comes from the language file or is a
            // fixed text.
            if (brand.about == app::AboutKind::LanguageTexts)
                return languageText(about_keys::kTabCaption);
            return fixed_texts::kAboutCaption;
    }
    return {};
}

namespace {

// Order matters: index 0 shows the server, 1 the drop window, 2 About, 3 Exit. The index-based
// edits below rely on it.
constexpr std::array<int, 4> kCommands{app::kCommandShowMediaServer, app::kCommandShowDropWindow,
                                       app::kCommandAbout, app::kCommandExit};

std::vector<MenuItem> menu(const std::array<std::string, 4>& texts, const MenuState& state,
                           bool checkDropWindow) {
    std::vector<MenuItem> items;
    for (size_t i = 0; i < kCommands.size(); ++i) {
        MenuItem item;
        item.command = kCommands[i];
        item.text = texts[i];
        // Every item is disabled while an upgrade is busy.
        item.enabled = !state.upgradeBusy;
        items.push_back(item);
    }
    items[0].checked = state.sheetVisible;
    // The drop-window item is checked only when the brand offers it and the drop window exists.
    if (checkDropWindow && state.dropWindowExists) items[1].checked = state.dropWindowVisible;
    return items;
}

std::array<std::string, 4> resourceTexts() {
    std::array<std::string, 4> texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = fixed_texts::kMenuResourceItems[i];
    return texts;
}

}  // namespace

std::vector<MenuItem> trayMenu(const app::BrandTraits& brand, const SheetTexts& texts,
                               const MenuState& state) {
    std::vector<MenuItem> items = menu(texts.trayMenu, state, brand.trayMenuHasShowDropItem);
    // Exit is made the default before the erase at index 1, so the flag moves with it, from index
    // 3 to index 2.
    items[3].isDefault = true;
    if (!brand.trayMenuHasShowDropItem) items.erase(items.begin() + 1);
    return items;
}

std::vector<MenuItem> dropWindowMenu(const app::BrandTraits& brand, const MenuState& state) {
    // The drop-window menu always keeps all four items with the resource texts and marks no
    // default.
    return menu(resourceTexts(), state, brand.trayMenuHasShowDropItem);
}

DropEffect dropFeedback(DragPhase phase, bool offersText, bool ctrlHeld) {
    // Without text nothing is accepted. On entering, Ctrl gives Copy and no Ctrl gives Move.
    if (!offersText) return DropEffect::None;
    if (phase == DragPhase::Enter) return ctrlHeld ? DropEffect::Copy : DropEffect::Move;
    // Moving over the window with Ctrl held refuses the drop, as the
    // original drop target answers; without Ctrl the link is moved.
    return ctrlHeld ? DropEffect::None : DropEffect::Move;
}

}  // namespace velloran::shell
