// One line per page: a page's issue replaces its placeholder with the real
// page, built from the context.
#include "ui/shell/sheet_pages.h"

#include "ui/browser/media_files_page.h"
#include "ui/shell/about_page.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/shell_pages.h"

namespace velloran::ui {

SheetPage* createSheetPage(app::SheetPage page, const PageContext& context) {
    switch (page) {
        case app::SheetPage::SharedFolder:
            return new PlaceholderPage(page, context.brand);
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
