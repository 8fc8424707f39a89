// The System page: the server name with Apply, the media servers on the
// network, the clients' transfers and the live update. Everything it shows
// comes from the core's SystemPage, which the server's reports keep current.
#pragma once

#include <memory>

#include "shell/system_page.h"
#include "ui/shell/sheet_page.h"

class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace velloran::shell {
class LiveUpdate;
class ServerReportReceiver;
}  // namespace velloran::shell

namespace velloran::ui {

class SystemPageWidget : public SheetPage, private shell::SystemPageView {
    Q_OBJECT
  public:
    // Period of timer 2, which enables Update once the catalogue is idle.
    static constexpr int kRefreshPeriodMs = 5000;

    // `receiver` forwards the server's reports to the page from its first
    // activation on; `liveUpdate` (may be null) runs the Update button.
    SystemPageWidget(shell::ServerReportLists& lists, shell::ServerReportReceiver* receiver,
                     shell::SystemPage::ServerStarter startServer, shell::LiveUpdate* liveUpdate,
                     QWidget* parent = nullptr);
    ~SystemPageWidget() override;

    void pageActivated() override;

    shell::SystemPage& core() { return *core_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QPushButton* applyButton() const { return applyButton_; }
    QPushButton* updateButton() const { return updateButton_; }
    QTreeWidget* serverList() const { return servers_; }
    QTreeWidget* clientTable() const { return clients_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

  private:
    // shell::SystemPageView
    void serverRowsReset() override;
    void serverRowAppended(size_t row) override;
    void serverRowRemoved(size_t row) override;
    void clientRowsReset() override;
    void clientRowAppended(size_t row) override;
    void clientRowUpdated(size_t row) override;
    void clientRowRemoved(size_t row) override;
    void nameChanged(const std::string& name) override;
    void updateEnabledChanged(bool enabled) override;
    void invalidName(const std::string& message) override;

    void apply();
    void focusName();
    void fillClientRow(size_t row);

    std::unique_ptr<shell::SystemPage> core_;
    shell::ServerReportReceiver* receiver_;
    shell::LiveUpdate* liveUpdate_;
    bool receiving_ = false;
    QLineEdit* nameEdit_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QTreeWidget* servers_ = nullptr;
    QTreeWidget* clients_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
};

}  // namespace velloran::ui
