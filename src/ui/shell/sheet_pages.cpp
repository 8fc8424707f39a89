// One line per page: a page's issue replaces its placeholder with the real
// page, built from the context.
#include "ui/shell/sheet_pages.h"

#include "ui/shell/about_page.h"
#include "ui/shell/placeholder_page.h"

namespace velloran::ui {

SheetPage* createSheetPage(app::SheetPage page, const PageContext& context) {
    switch (page) {
        case app::SheetPage::SharedFolder:
            return new PlaceholderPage(page, context.brand);
        case app::SheetPage::MediaFiles:
            return new PlaceholderPage(page, context.brand);
        case app::SheetPage::System:
            return new PlaceholderPage(page, context.brand);
        case app::SheetPage::RadioList:
            return new PlaceholderPage(page, context.brand);
        case app::SheetPage::FileTypes:
            return new PlaceholderPage(page, context.brand);
        case app::SheetPage::About:
            return new AboutPage(context.brand);
    }
    return new PlaceholderPage(page, context.brand);
}

}  // namespace velloran::ui
