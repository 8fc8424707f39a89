// The File Types page: twenty boxes in three groups, Select All and Clear
// All. Leaving the page hands the ticked types to the scanner's list.
#pragma once

#include <array>

#include "app/file_type_choice.h"
#include "ui/shell/sheet_page.h"

class QCheckBox;
class QPushButton;

namespace velloran::ui {

class FileTypesPage : public SheetPage {
    Q_OBJECT
  public:
    explicit FileTypesPage(QWidget* parent = nullptr);

    void pageActivated() override;
    bool pageLeaving() override;

    const app::FileTypeChoice& choice() const { return choice_; }
    QCheckBox* box(size_t index) const { return boxes_.at(index); }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* clearAllButton() const { return clearAll_; }

  private:
    void showChoice();

    app::FileTypeChoice choice_;
    std::array<QCheckBox*, app::kFileTypeBoxCount> boxes_{};
    QPushButton* selectAll_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    bool showing_ = false;  // the boxes are being set from the choice
};

}  // namespace velloran::ui
