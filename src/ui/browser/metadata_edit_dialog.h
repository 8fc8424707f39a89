// "Metadata Edit": the texts of one audio file for the user to correct. The
// dialog only edits; the page writes the file (off the UI thread) when the
// user applies, and keeps the dialog open and still while the write runs.
#pragma once

#include "browser/metadata_edit.h"

#include <QDialog>

#include <array>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace velloran::ui {

class MetadataEditDialog : public QDialog {
    Q_OBJECT
  public:
    MetadataEditDialog(const QString& path, const browser::TagTexts& shown,
                       QWidget* parent = nullptr);

    browser::TagTexts texts() const;
    QLineEdit* field(browser::TagField f) const { return edits_[static_cast<int>(f)]; }
    QLineEdit* pathField() const { return path_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

    // While a write runs, nothing can be changed and the dialog stays open.
    void setWriting(bool writing);
    bool writing() const { return writing_; }

  signals:
    // "&Apply" was pressed; the page decides what happens next.
    void applyRequested();

  public slots:
    void reject() override;

  private:
    QLineEdit* path_ = nullptr;
    std::array<QLineEdit*, browser::kTagFieldCount> edits_{};
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool writing_ = false;
};

}  // namespace velloran::ui
