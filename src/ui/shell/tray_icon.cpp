/*
 * Wraps a system tray icon and its context menu. The menu is rebuilt from the ItemsSource each
 * time it is about to show or is requested through menu(), and each chosen item is re-emitted as
 * command() with its id. A plain click on the icon emits clicked(), while every other activation
 * reason is ignored here.
 */
#include "ui/shell/tray_icon.h"

#include "shell/window_texts.h"
#include "ui/shell/menu_builder.h"

namespace velloran::ui {

TrayIcon::TrayIcon(const QIcon& icon, ItemsSource items, QObject* parent)
    : QObject(parent), items_(std::move(items)), icon_(icon) {
    icon_.setToolTip(QString::fromLatin1(shell::fixed_texts::kTrayTooltip));
    menu_.setObjectName("trayMenu");
    // The menu's items depend on the moment (check marks, the upgrade).
    connect(&menu_, &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    // The menu is filled once before it is attached, so it has items even before its first
    // aboutToShow.
    rebuildMenu();
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger) emit clicked();
    });
}

void TrayIcon::rebuildMenu() {
    fillMenu(menu_, items_(), [this](int c) { emit command(c); });
}

QMenu& TrayIcon::menu() {
    // The menu is rebuilt here too, so callers who pop it up themselves see the current items.
    rebuildMenu();
    return menu_;
}

void TrayIcon::show() {
    icon_.show();
}

void TrayIcon::remove() {
    icon_.hide();
}

}  // namespace velloran::ui
