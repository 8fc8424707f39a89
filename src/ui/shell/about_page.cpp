/*
 * Builds the main sheet's About page: its caption comes from the sheet model for this page and
 * brand, then the shared About content is laid in with page margins.
 */
#include "ui/shell/about_page.h"

#include <QLayout>

#include "shell/sheet_model.h"
#include "ui/shell/about_content.h"

namespace velloran::ui {

AboutPage::AboutPage(const app::BrandTraits& brand, QWidget* parent) : SheetPage(parent) {
    setObjectName("about");
    setWindowTitle(QString::fromStdString(shell::sheetPageCaption(app::SheetPage::About, brand)));
    buildAboutContent(this, brand, AboutPlace::Page);
    layout()->setContentsMargins(28, 24, 28, 20);
}

}  // namespace velloran::ui
