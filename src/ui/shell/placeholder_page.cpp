/*
 * Builds a page that shows only the page's caption, in bold at 1.4 times the default size, above a
 * centred, wrapping note. Stretch weights of 1 above and 2 below put the pair in the upper part of
 * the page.
 */
#include "ui/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/sheet_model.h"

namespace velloran::ui {

PlaceholderPage::PlaceholderPage(app::SheetPage page, const app::BrandTraits& brand,
                                 QWidget* parent)
    : SheetPage(parent) {
    // The caption is both the window title and the label; CMyPropertySheet::buildPages uses a
    // non-empty window title as the tab text.
    const QString caption = QString::fromStdString(shell::sheetPageCaption(page, brand));
    setWindowTitle(caption);
    setObjectName(QString::fromLatin1(shell::sheetPageName(page)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 24, 80, 24);
    auto* title = new QLabel(caption, this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    auto* text = new QLabel(
        tr("This page is not part of this build yet. The same work is available from the "
           "command line: run \"velloran-cli help\" in the program folder."),
        this);
    text->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(2);
    text->setAlignment(Qt::AlignCenter);
}

}  // namespace velloran::ui
