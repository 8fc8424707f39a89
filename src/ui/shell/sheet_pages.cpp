// One line per page: a page's issue replaces its placeholder with the real
// page, built from the context.
#include "ui/shell/sheet_pages.h"

#include "app/server_interface.h"
#include "catalogue/videoindex/video_index.h"
#include "shell/main_window_core.h"
#include "ui/browser/media_files_page.h"
#include "ui/catalogue/shared_folder_page.h"
#include "ui/shell/about_page.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/shell_pages.h"

namespace velloran::ui {

namespace {

// The upgrade hides the main window and shows it again at its end, as the
// window messages WM_REQUEST_HIDE and WM_REQUEST_SHOW do.
SheetPage* createSharedFolderPage(const PageContext& context) {
    SharedFolderPage::Options options;
    options.videoIndex = &catalogue::videoindex::VideoIndexController::instance();
    auto* page = new SharedFolderPage(std::move(options));
    shell::MainWindowCore* core = &context.core;
    // The catalogue commands handed over from velloran-cli run on this page.
    // (The sheet takes it back before its pages go.)
    core->setCatalogueRunner(&page->core());
    auto request = [core](uint32_t message) {
        platform::WindowMessage m;
        m.msg = message;
        core->handleMessage(m);
    };
    QObject::connect(page, &SharedFolderPage::mainWindowHideRequested, page,
                     [request] { request(app::WM_REQUEST_HIDE); });
    QObject::connect(page, &SharedFolderPage::mainWindowShowRequested, page,
                     [request] { request(app::WM_REQUEST_SHOW); });
    return page;
}

}  // namespace

SheetPage* createSheetPage(app::SheetPage page, const PageContext& context) {
    switch (page) {
        case app::SheetPage::SharedFolder:
            return createSharedFolderPage(context);
        case app::SheetPage::MediaFiles:
            return new CMyMediaDisplayPage();
        case app::SheetPage::System:
            return createSystemPage(context);
        case app::SheetPage::RadioList:
            return createRadioPage(context);
        case app::SheetPage::FileTypes:
            return createFileTypesPage(context);
        case app::SheetPage::About:
            return new AboutPage(context.brand);
    }
    return new PlaceholderPage(page, context.brand);
}

}  // namespace velloran::ui
