/*
 * Builds the frameless, picture-shaped window that accepts dropped links. create registers it as a
 * drop target, or shows an error and yields null. A left press drags the window, by a system move
 * where the platform offers one and otherwise by following the mouse. A right click opens a menu
 * filled from the items callback, and each choice leaves as a command signal. Drags are answered
 * through shell::dropFeedback, and a drop emits the trimmed text, or else the first URL, as
 * linkDropped.
 */
#include "ui/shell/drop_window.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QWindow>

#include "shell/window_texts.h"
#include "ui/shell/brand_art.h"
#include "ui/shell/menu_builder.h"

namespace velloran::ui {

namespace {

// True when the payload carries plain text or URLs; a null payload counts as offering nothing, so
// callers need no null check of their own.
bool offersText(const QMimeData* data) {
    return data && (data->hasText() || data->hasUrls());
}

}  // namespace

DropWindow* DropWindow::create(const app::BrandTraits& brand) {
    auto* window = new DropWindow(brand);
    window->setAcceptDrops(true);
    // Reading the flag back is how failure is detected; the window is deleted before the modal box
    // runs, and the caller gets null.
    if (!window->acceptDrops()) {
        delete window;
        QMessageBox box(QMessageBox::Critical,
                        QString::fromLatin1(shell::fixed_texts::kDropTargetFailedCaption),
                        QString::fromLatin1(shell::fixed_texts::kDropTargetFailed),
                        QMessageBox::Ok);
        box.exec();
        return nullptr;
    }
    return window;
}

DropWindow::DropWindow(const app::BrandTraits& brand)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), brand_(brand) {
    setObjectName("dropWindow");
    // With WA_DeleteOnClose a close destroys the widget, which is why the sheet and the app hold
    // it in a QPointer that turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QString::fromLatin1(shell::fixed_texts::kTrayTooltip));
    setWindowIcon(brandIcon(brand));
    picture_ = brandPicture(brand, BrandPicture::DropWindow);
    // The window size equals the picture size, so the mask taken from picture_ lines up pixel for
    // pixel.
    setFixedSize(picture_.size());
    // The window takes the picture's shape: what is transparent in the
    // picture is not part of the window.
    setMask(picture_.mask());
    setToolTip(tr("Drop an internet radio link here"));
}

void DropWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

// Lifts the sheet, then raises and activates the drop window again, so the drop window stays above
// the sheet and keeps the focus; does nothing when no sheet is set, the sheet was destroyed (the
// QPointer is then null) or it is hidden.
void DropWindow::raiseSheetKeepingFocus() {
    if (!sheet_ || !sheet_->isVisible()) return;
    sheet_->raise();
    raise();
    activateWindow();
}

void DropWindow::mousePressEvent(QMouseEvent* event) {
    raiseSheetKeepingFocus();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window system moves the window with the mouse; where it cannot,
    // the window follows the mouse itself.
    manualMove_ = !(windowHandle() && windowHandle()->startSystemMove());
    // Keeps the same point under the cursor: a press at global (750,60) with the frame at (700,50)
    // stores (50,10), and a later move to (800,100) places the window at (750,90).
    grabOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void DropWindow::mouseMoveEvent(QMouseEvent* event) {
    if (manualMove_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - grabOffset_);
}

// Ends a manual drag, so a move without a fresh press does not move the window.
void DropWindow::mouseReleaseEvent(QMouseEvent*) {
    manualMove_ = false;
}

void DropWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

// A new menu is built on each call, so items_ is asked afresh and reflects the state at opening;
// with no items source the menu is empty.
QMenu* DropWindow::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("dropWindowMenu");
    fillMenu(*menu, items_ ? items_() : std::vector<shell::MenuItem>{},
             [this](int c) { emit command(c); });
    return menu;
}

void DropWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildMenu(this);
    // Each right click builds a new menu, and WA_DeleteOnClose frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DropWindow::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc do not close the drop window.
    event->accept();
}

// Always accepted; closedForGood is emitted while the object still exists, and WA_DeleteOnClose
// destroys it afterwards.
void DropWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closedForGood();
}

// Maps the shell's feedback onto Qt's actions, with None becoming IgnoreAction; the trailing
// return covers a value outside the three cases.
Qt::DropAction DropWindow::dropAction(shell::DragPhase phase, bool text, bool ctrl) {
    switch (shell::dropFeedback(phase, text, ctrl)) {
        case shell::DropEffect::Copy:
            return Qt::CopyAction;
        case shell::DropEffect::Move:
            return Qt::MoveAction;
        case shell::DropEffect::None:
            return Qt::IgnoreAction;
    }
    return Qt::IgnoreAction;
}

// Entering and moving over the window get the same answer for their phase
// (a drag-enter event is a drag-move event).
static void answerDrag(QDragMoveEvent* event, shell::DragPhase phase) {
    const Qt::DropAction action = DropWindow::dropAction(phase, offersText(event->mimeData()),
                                                         event->modifiers() & Qt::ControlModifier);
    // An ignored enter means Qt sends no further move or drop events for this drag over the
    // window.
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void DropWindow::dragEnterEvent(QDragEnterEvent* event) {
    answerDrag(event, shell::DragPhase::Enter);
}

void DropWindow::dragMoveEvent(QDragMoveEvent* event) {
    answerDrag(event, shell::DragPhase::Over);
}

void DropWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!offersText(data)) {
        event->ignore();
        return;
    }
    // Text wins over URLs; the first URL is used only when the text is absent or empty. The result
    // can still be empty when the text is empty and no URL is present.
    QString text = data->hasText() ? data->text() : QString();
    if (text.isEmpty() && data->hasUrls() && !data->urls().isEmpty())
        text = data->urls().first().toString();
    // A proposed copy is kept; any other proposed action is answered as a move.
    event->setDropAction(event->proposedAction() == Qt::CopyAction ? Qt::CopyAction
                                                                   : Qt::MoveAction);
    event->accept();
    emit linkDropped(text.trimmed());
}

}  // namespace velloran::ui
