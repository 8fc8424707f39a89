// CDropWindow: a small frameless window in the shape of the brand's picture,
// dragged by the mouse, with the tray's menu (its resource texts) on a right
// click, onto which a radio link is dropped. Closing it destroys it for the
// rest of the run; Enter and Esc do nothing.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/brand.h"
#include "shell/sheet_model.h"

class QMenu;

namespace velloran::ui {

class DropWindow : public QWidget {
    Q_OBJECT
  public:
    using ItemsSource = std::function<std::vector<shell::MenuItem>()>;

    // Registers the drop target; on failure shows "Create drag windwo false"
    // and returns null (the program goes on without a drop window).
    static DropWindow* create(const app::BrandTraits& brand);

    // The window whose visibility the mouse respects (the sheet), and the
    // menu's items at the moment it opens.
    void setSheet(QWidget* sheet) { sheet_ = sheet; }
    void setMenuItems(ItemsSource items) { items_ = std::move(items); }
    // The menu as the right click would open it (tests and screenshots).
    QMenu* buildMenu(QWidget* parent);
    const QPixmap& picture() const { return picture_; }

    // The answer given to a drag: what the drop target reports.
    static Qt::DropAction dropAction(shell::DragPhase phase, bool offersText, bool ctrlHeld);

  signals:
    void command(int command);
    // The text of a link dropped on the window.
    void linkDropped(const QString& text);
    // The window was closed and is gone for the rest of the run.
    void closedForGood();

  protected:
    explicit DropWindow(const app::BrandTraits& brand);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void raiseSheetKeepingFocus();

    const app::BrandTraits& brand_;
    QPixmap picture_;
    QPointer<QWidget> sheet_;
    ItemsSource items_;
    // Dragging by hand where the window system cannot move the window.
    bool manualMove_ = false;
    QPoint grabOffset_;
};

}  // namespace velloran::ui
