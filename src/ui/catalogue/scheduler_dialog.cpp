/*
 * Builds the scheduler dialog from the language file's texts and fills it from the view the
 * scheduler core returns. On OK it hands the Disable state and the list index back to the core.
 * Cancel uses the base reject, so nothing is passed on.
 */
#include "ui/catalogue/scheduler_dialog.h"

#include "catalogue/schedule/scheduler.h"
#include "ui/catalogue/language.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velloran::ui {

namespace {
constexpr char kSection[] = "SchedulerDlg";
}

SchedulerDialog::SchedulerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(languageQText(kSection, "Dlg_Tittle"));
    // Drops the title bar's help button, which this dialog has no use for.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* group = new QGroupBox(languageQText(kSection, "Scheduler_Period_Group_Name"), this);
    time_ = new QRadioButton(languageQText(kSection, "Time_Radio_Name"), group);
    disable_ = new QRadioButton(languageQText(kSection, "Disable_Radio_Name"), group);
    list_ = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(time_, 0, 0);
    grid->addWidget(list_, 0, 1);
    grid->addWidget(disable_, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // The OK and Cancel buttons carry the language file's captions instead of the standard ones.
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(languageQText(kSection, "Scheduler_Ok_Button_Name"),
                                  QDialogButtonBox::AcceptRole);
    buttons->addButton(languageQText(kSection, "Scheduler_Cancel_Button_Name"),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SchedulerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SchedulerDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // What the dialog shows comes from the stored setting and the choice
    // kept for the run of the program.
    catalogue::SchedulerDialogView view = catalogue::openSchedulerDialog();
    for (const auto& item : view.items) list_->addItem(QString::fromStdString(item));
    list_->setCurrentIndex(view.selected);
    time_->setChecked(view.timeOn);
    disable_->setChecked(!view.timeOn);
    // The clicked handlers only react to the user's clicks, not to setChecked, so the list's
    // starting enabled state must be set here from the view.
    list_->setEnabled(view.timeOn);
    connect(time_, &QRadioButton::clicked, this, [this] { list_->setEnabled(true); });
    connect(disable_, &QRadioButton::clicked, this, [this] { list_->setEnabled(false); });
    setMinimumWidth(320);
}

void SchedulerDialog::accept() {
    // The index is passed even when Disable is checked; the core decides what it means then.
    catalogue::acceptSchedulerDialog(disable_->isChecked(), list_->currentIndex());
    // The choice is stored before the dialog closes, so whoever handles finished already sees it.
    QDialog::accept();
}

}  // namespace velloran::ui
