// The Scheduler dialog: the refresh period (Time and a list of six periods)
// or Disable. OK stores the choice as the scheduler core says; Cancel stores
// nothing.
#pragma once

#include <QDialog>

class QComboBox;
class QRadioButton;

namespace velloran::ui {

class SchedulerDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SchedulerDialog(QWidget* parent = nullptr);

    QRadioButton* timeButton() const { return time_; }
    QRadioButton* disableButton() const { return disable_; }
    QComboBox* periodList() const { return list_; }

    void accept() override;

  private:
    QRadioButton* time_;
    QRadioButton* disable_;
    QComboBox* list_;
};

}  // namespace velloran::ui
