// "Upgrade ": the wait dialog shown alone (the main window hidden) while the
// catalogue of an earlier release is rebuilt. A timer of the dialog ticks
// its busy bar every 10 ms and closes the dialog with result 1 once the
// upgrade has ended.
#pragma once

#include <QDialog>
#include <QTimer>

#include <atomic>

namespace velloran::ui {

class BusyBarWidget;

class UpgradeWaitDialog : public QDialog {
    Q_OBJECT
  public:
    // `busy` is the flag to wait on (the process's UpgradeBusy by default).
    explicit UpgradeWaitDialog(QWidget* parent = nullptr, const std::atomic<int>* busy = nullptr);

    BusyBarWidget* busyBar() const { return bar_; }
    static constexpr int kTickMs = 10;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void onTick();
    void placeBar();

    const std::atomic<int>* busy_;
    BusyBarWidget* bar_;
    QTimer timer_;
};

}  // namespace velloran::ui
