// Where the main sheet gets its pages: one function that makes the widget of
// a page, given what a page may need from the running program.
#pragma once

#include <string>

#include "app/brand.h"

namespace velloran::app {
class CVelloranApp;
}
namespace velloran::shell {
class MainWindowCore;
}

namespace velloran::ui {

class CMyPropertySheet;
class SheetPage;

// What a page may use. Every reference outlives the page.
struct PageContext {
    // The application object; null where the sheet is built without one
    // (widget tests, screenshots).
    app::CVelloranApp* app = nullptr;
    // The main window's core: the server control (core.control()), the
    // server's reports (core.receiver(), core.lists()).
    shell::MainWindowCore& core;
    const app::BrandTraits& brand;
    // The program folder (the current directory at start).
    std::string programFolder;
    // The sheet itself (its signals, e.g. radioRefreshRequested()).
    CMyPropertySheet& sheet;
};

// The page's widget; its windowTitle(), when set, is the tab's caption
// (otherwise the sheet uses the page's language caption).
SheetPage* createSheetPage(app::SheetPage page, const PageContext& context);

}  // namespace velloran::ui
