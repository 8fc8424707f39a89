// The notification-area icon: the brand's icon with the tooltip "Media
// Server"; a left click brings the sheet back, a right click opens the
// "TaskBarOperate" menu, rebuilt from the model each time it opens.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

#include "shell/sheet_model.h"

namespace velloran::ui {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    using ItemsSource = std::function<std::vector<shell::MenuItem>()>;
    TrayIcon(const QIcon& icon, ItemsSource items, QObject* parent = nullptr);

    void show();
    void remove();
    bool isShown() const { return icon_.isVisible(); }
    // The menu as it would open now (tests and screenshots).
    QMenu& menu();
    QSystemTrayIcon& icon() { return icon_; }

  signals:
    void clicked();
    void command(int command);

  private:
    void rebuildMenu();

    ItemsSource items_;
    QSystemTrayIcon icon_;
    QMenu menu_;
};

}  // namespace velloran::ui
