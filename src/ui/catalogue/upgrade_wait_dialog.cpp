/*
 * Shows a fixed-size wait dialog whose busy bar advances on each timer tick while a shared atomic
 * counter stays non-zero, then closes itself with result 1. The constructor lays out the label and
 * bar, showEvent starts the timer, and onTick polls the counter. placeBar runs again on every
 * resize, so the bar always spans the dialog's width.
 */
#include "ui/catalogue/upgrade_wait_dialog.h"

#include "app/process_flags.h"
#include "ui/catalogue/busy_bar_widget.h"

#include <QLabel>

namespace velloran::ui {

UpgradeWaitDialog::UpgradeWaitDialog(QWidget* parent, const std::atomic<int>* busy)
    : QDialog(parent), busy_(busy ? busy : &app::UpgradeBusy) {
    setWindowTitle("Upgrade ");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* text = new QLabel("Upgrading, please wait...", this);
    text->setGeometry(10, 12, 280, 20);
    bar_ = new BusyBarWidget(this);
    // At the fixed 300 by 80 size, placeBar gives a bar 290 pixels wide at x = 5.
    setFixedSize(300, 80);
    placeBar();
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &UpgradeWaitDialog::onTick);
}

// 5 pixels inside the left and right edges, from 40 to 60 pixels down; the
// tail starts to follow once the head has crossed the whole strip.
void UpgradeWaitDialog::placeBar() {
    bar_->setGeometry(5, 40, width() - 10, 20);
    browser::BusyBar& bar = bar_->bar();
    bar.setLead(width() - 10);
    bar.setColours(BusyBarWidget::toColourRef(palette().color(QPalette::Light)),
                   BusyBarWidget::toColourRef(palette().color(QPalette::Shadow)));
    bar.setBackground(BusyBarWidget::toColourRef(palette().color(QPalette::Button)));
}

void UpgradeWaitDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeBar();
}

void UpgradeWaitDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start();
}

void UpgradeWaitDialog::onTick() {
    // The counter is polled on each tick. Zero stops the timer before done(1), so no further tick
    // reaches the closed dialog.
    if (busy_->load() == 0) {
        timer_.stop();
        done(1);
        return;
    }
    bar_->tick();
}

}  // namespace velloran::ui
