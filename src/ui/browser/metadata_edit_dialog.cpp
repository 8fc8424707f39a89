/*
 * Builds the metadata edit dialog: a read-only path line, one line edit per tag field in a form,
 * and Apply and Cancel buttons. Apply only emits applyRequested; the page then reads texts(),
 * locks the dialog with setWriting(true) during the write and closes it itself, while reject()
 * refuses to close the dialog as long as writing_ is set.
 */
#include "ui/browser/metadata_edit_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velloran::ui {

using browser::TagField;

MetadataEditDialog::MetadataEditDialog(const QString& path, const browser::TagTexts& shown,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Metadata Edit"));
    setObjectName(QStringLiteral("MetadataEditDialog"));

    path_ = new QLineEdit(path, this);
    path_->setReadOnly(true);
    path_->setObjectName(QStringLiteral("path"));
    path_->setCursorPosition(0);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The table sets the order of the form's rows; edits_ is indexed by the TagField value, and
    // texts() and setWriting() use every slot, so each field below kTagFieldCount needs a row
    // here.
    const struct {
        TagField field;
        const char* label;
        const char* name;
    } rows[] = {
        {TagField::Title, "&Title:", "title"},       {TagField::Artist, "&Artist:", "artist"},
        {TagField::Album, "&Album:", "album"},       {TagField::Genre, "&Genre:", "genre"},
        {TagField::Comment, "Comments:", "comment"},
    };
    for (const auto& r : rows) {
        auto* edit = new QLineEdit(QString::fromStdString(shown[r.field]), this);
        edit->setObjectName(QString::fromLatin1(r.name));
        // Cursor at the start, so a long text shows its beginning.
        edit->setCursorPosition(0);
        auto* label = new QLabel(QString::fromLatin1(r.label), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        edits_[static_cast<int>(r.field)] = edit;
    }

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Ca&ncel"), QDialogButtonBox::RejectRole);
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &MetadataEditDialog::applyRequested);
    connect(cancel_, &QPushButton::clicked, this, &MetadataEditDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // Opens with the title field focused.
    field(TagField::Title)->setFocus();
}

browser::TagTexts MetadataEditDialog::texts() const {
    browser::TagTexts out;
    for (int i = 0; i < browser::kTagFieldCount; ++i) out.text[i] = edits_[i]->text().toStdString();
    return out;
}

void MetadataEditDialog::setWriting(bool writing) {
    writing_ = writing;
    for (QLineEdit* e : edits_) e->setReadOnly(writing);
    // Cancel is disabled together with reject() being blocked, so neither the button nor Escape
    // closes the dialog during a write.
    apply_->setEnabled(!writing);
    cancel_->setEnabled(!writing);
    if (writing)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void MetadataEditDialog::reject() {
    // A write under way finishes first; the page closes the dialog then.
    if (writing_) return;
    QDialog::reject();
}

}  // namespace velloran::ui
