// CMyPropertySheet: the main window. A tab per page of the brand, the close
// button, the tray icon and the drop window's link, all over the main
// window's core (bus endpoint, server control, Exit) and the sheet's state
// model (hide and show, the stored hide flags, the size states).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/brand.h"
#include "shell/main_window_core.h"
#include "shell/sheet_model.h"
#include "shell/sheet_state.h"
#include "ui/shell/drop_window.h"

class QPushButton;
class QTabWidget;

namespace velloran::app {
class CVelloranApp;
}

namespace velloran::ui {

class SheetPage;
class TrayIcon;
class WindowBusNotifier;

class CMyPropertySheet : public QDialog,
                         private shell::SheetWindows,
                         private shell::MainWindowView,
                         private shell::ServerControlObserver {
    Q_OBJECT
  public:
    struct Options {
        app::CVelloranApp* app = nullptr;
        shell::ServerControlOptions server;
        // Where the desktop has a notification area; unset asks Qt.
        std::optional<bool> trayAvailable;
    };

    // Construction: the texts and switches of the language file, the brand's
    // pages and icon. Nothing is shown, registered or launched yet.
    CMyPropertySheet(const app::BrandTraits& brand, const std::string& caption, Options options);
    ~CMyPropertySheet() override;

    // The window's creation: the endpoint on the window bus, the tray icon,
    // the server's launch and the two timers; then the sheet is shown. False
    // when the window cannot be registered.
    bool start();

    void setDropWindow(DropWindow* window);
    DropWindow* dropWindow() const { return dropWindow_; }

    // A command of the tray or drop-window menu (32771-32774).
    void runCommand(int command);

    const app::BrandTraits& brand() const { return brand_; }
    const shell::SheetTexts& texts() const { return texts_; }
    shell::MainWindowCore& core() { return core_; }
    shell::SheetState& state() { return state_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* closeButton() const { return closeButton_; }
    TrayIcon* trayIcon() const { return tray_.get(); }
    const std::vector<app::SheetPage>& pageIds() const { return pageIds_; }
    SheetPage* page(app::SheetPage id) const;
    // The menus' items as they would open now.
    std::vector<shell::MenuItem> trayMenuItems() const;
    std::vector<shell::MenuItem> dropMenuItems() const;
    bool trayAvailable() const override;

  signals:
    // Exit ran: the main loop ends with this result.
    void finished(int result);
    // WM_RADIO_REFRESH: the radio list page reloads its stations.
    void radioRefreshRequested();
    // A link was dropped on the drop window (the radio list downloads it).
    void linkDropped(const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;
    void accept() override;

  private:
    // shell::SheetWindows
    bool sheetVisible() const override;
    void showSheet(bool maximised) override;
    void hideSheet() override;
    void minimiseSheet() override;
    void bringSheetToFront() override;
    bool dropWindowExists() const override;
    bool dropWindowVisible() const override;
    void setDropWindowVisible(bool visible) override;
    // shell::MainWindowView
    void hideRequested() override;
    void showRequested() override;
    void radioChanged() override;
    // shell::ServerControlObserver
    void removeTrayIcon() override;
    void endMainLoop(int result) override;

    void buildPages(Options& options);
    void showAbout();
    void startTimer(const shell::MainTimerSpec& spec);
    void currentPageChanged(int index);

    const app::BrandTraits& brand_;
    shell::SheetTexts texts_;
    Options options_;
    shell::MainWindowCore core_;
    shell::SheetState state_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    std::vector<app::SheetPage> pageIds_;
    std::vector<SheetPage*> pages_;
    int currentIndex_ = -1;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<WindowBusNotifier> busNotifier_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    QPointer<DropWindow> dropWindow_;
    bool exiting_ = false;
};

}  // namespace velloran::ui
