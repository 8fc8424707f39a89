/*
 * Builds a dialog that lists, for one folder, what listErrorInfo returns from the published
 * catalogue: each file name and its error message in two 300-pixel columns, cut in the middle when
 * too long and shown in full as tool tips. Captions come from the "ErrorInformationDlg" language
 * section.
 */
#include "ui/catalogue/error_info_dialog.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/error_list.h"
#include "ui/catalogue/language.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velloran::ui {

namespace {
constexpr char kSection[] = "ErrorInformationDlg";
}

ErrorInfoDialog::ErrorInfoDialog(const std::string& folder, QWidget* parent) : QDialog(parent) {
    setWindowTitle(languageQText(kSection, "Error Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* title = new QLabel(QString::fromStdString(folder), this);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels(
        {languageQText(kSection, "File Name"), languageQText(kSection, "Error Message")});
    list_->header()->resizeSection(0, 300);
    list_->header()->resizeSection(1, 300);
    list_->setTextElideMode(Qt::ElideMiddle);

    for (const auto& row :
         catalogue::db::listErrorInfo(catalogue::db::kPublishedCatalogue, folder)) {
        auto* item = new QTreeWidgetItem(list_);
        // The path below the shared folder is what tells the files apart.
        std::string shown = row.filename.rfind(folder, 0) == 0 && !folder.empty()
                                ? row.filename.substr(folder.size())
                                : row.filename;
        item->setText(0, QString::fromStdString(shown));
        item->setToolTip(0, QString::fromStdString(row.filename));
        item->setText(1, QString::fromStdString(row.message));
        item->setToolTip(1, QString::fromStdString(row.message));
    }

    auto* buttons = new QDialogButtonBox(this);
    // The only button; it accepts and so closes the dialog.
    auto* ok = buttons->addButton(languageQText(kSection, "OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ErrorInfoDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

}  // namespace velloran::ui
