/*
 * Builds the modal About dialog: the shared About content in its dialog form, above a single OK
 * button that accepts. Language-text brands take the caption from the language file and get a
 * wider minimum width; the others use the fixed caption.
 */
#include "ui/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/window_texts.h"
#include "ui/shell/about_content.h"
#include "ui/shell/brand_art.h"

namespace velloran::ui {

AboutDialog::AboutDialog(const app::BrandTraits& brand, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutDialog");
    const bool tavro = brand.about == app::AboutKind::LanguageTexts;
    setWindowTitle(
        QString::fromStdString(tavro ? shell::languageText(shell::about_keys::kDialogCaption)
                                     : std::string(shell::fixed_texts::kAboutCaption)));
    setWindowIcon(brandIcon(brand));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* content = new QWidget(this);
    buildAboutContent(content, brand, AboutPlace::Dialog);
    // The content's own margins are zeroed, so the dialog's 24/20/24/16 margins are the only
    // padding.
    content->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QString::fromLatin1(shell::fixed_texts::kOk),
                                         QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    content->setMinimumWidth(tavro ? 420 : 340);
    // A message, not a workspace: its size follows its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // With CustomizeWindowHint, only the listed title and close button remain, so the platform's
    // default extra title-bar buttons are dropped.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

}  // namespace velloran::ui
