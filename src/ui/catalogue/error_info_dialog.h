// "Error Information": the files of one shared folder that the catalogue left
// out, or whose tags could not be read, with the reason, from the published
// catalogue's `errorinfo` table.
#pragma once

#include <QDialog>

#include <string>

class QTreeWidget;

namespace velloran::ui {

class ErrorInfoDialog : public QDialog {
    Q_OBJECT
  public:
    // `folder`: the shared folder's path with its trailing separator.
    explicit ErrorInfoDialog(const std::string& folder, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }

  private:
    QTreeWidget* list_;
};

}  // namespace velloran::ui
