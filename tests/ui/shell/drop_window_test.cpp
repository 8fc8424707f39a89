// The drop window: the drop target's answers, a drop reaching the radio list,
// its menu, and closing it for the rest of the run.
#include "ui/shell/drop_window.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/server_interface.h"
#include "ui/shell/property_sheet.h"
#include "ui/support/ui_program_folder.h"

namespace velloran::ui {
namespace {

// One row of expectations. It gives whether the dragged data carries text, the held modifiers, and
// then, for the enter event and for the move event, whether each is accepted and with which drop
// action.
struct DragCase {
    bool text;
    Qt::KeyboardModifiers modifiers;
    bool enterAccepted;
    Qt::DropAction enter;
    bool moveAccepted;
    Qt::DropAction move;
};

TEST(DropWindow, DragFeedbackFollowsTextAndCtrl) {
    uitest::UiProgramFolder folder("HALMERIX");
    std::unique_ptr<DropWindow> window(DropWindow::create(*app::currentBrandTraits()));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_FALSE(window->mask().isEmpty());  // shaped like its picture
    // Text with no modifier is a move on both events. With Ctrl the entry is accepted as a copy,
    // but the following move is refused. Data without text is refused on entry and on move.
    const DragCase cases[] = {
        {true, Qt::NoModifier, true, Qt::MoveAction, true, Qt::MoveAction},
        {true, Qt::ControlModifier, true, Qt::CopyAction, false, Qt::IgnoreAction},
        {false, Qt::NoModifier, false, Qt::IgnoreAction, false, Qt::IgnoreAction},
    };
    for (const DragCase& c : cases) {
        QMimeData data;
        if (c.text)
            data.setText("http://radio.example/station.pls");
        else
            data.setData("application/octet-stream", "x");
        const QPoint at(60, 60);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              c.modifiers);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.enterAccepted) << c.text << int(c.modifiers);
        // The action is compared only for accepted events; a refused event's action is not part of
        // what is checked.
        if (c.enterAccepted) {
            EXPECT_EQ(enter.dropAction(), c.enter);
        }
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            c.modifiers);
        QApplication::sendEvent(window.get(), &move);
        EXPECT_EQ(move.isAccepted(), c.moveAccepted) << c.text << int(c.modifiers);
        if (c.moveAccepted) {
            EXPECT_EQ(move.dropAction(), c.move);
        }
    }
}

// The window is handed to the sheet with setDropWindow. That lets the sheet pass drops on as its
// own signals and later report the window's end through dropWindow().
TEST(DropWindow, DropReachesTheRadioListAndCloseEndsItForTheRun) {
    uitest::UiProgramFolder folder("CORVANTH");
    CMyPropertySheet::Options options;
    options.trayAvailable = true;
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), options);
    DropWindow* window = DropWindow::create(*app::currentBrandTraits());
    ASSERT_TRUE(window);
    sheet.setDropWindow(window);
    window->show();

    QSignalSpy dropped(&sheet, &CMyPropertySheet::linkDropped);
    QSignalSpy refresh(&sheet, &CMyPropertySheet::radioRefreshRequested);
    QMimeData data;
    data.setText("  http://radio.example/jazz.pls\n");
    // A drop goes to the window that took the drag's entry.
    QDragEnterEvent enter(QPoint(60, 60), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(60, 60), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), "http://radio.example/jazz.pls");
    EXPECT_EQ(refresh.count(), 1);

    // The drop window's menu: resource texts, no default item.
    std::unique_ptr<QMenu> menu(window->buildMenu(nullptr));
    // The menu has four actions with Exit last. The second is ticked while the window is open,
    // matching the sheet's tray item at index 1, which is unticked once the window has gone.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[3]->text(), "&Exit");
    EXPECT_EQ(menu->defaultAction(), nullptr);
    EXPECT_TRUE(menu->actions()[1]->isChecked());

    // Enter and Esc leave it open; closing destroys it for the rest of the run.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    window->close();
    // Closing does not clear the sheet's pointer at once; the event loop has to run, for up to 5 s
    // here, before dropWindow() returns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.dropWindow() == nullptr; }, 5000));
    // Once the window has gone, the show command leaves the stored drop window hide flag at 0, and
    // the tray item stays unticked.
    sheet.runCommand(app::kCommandShowDropWindow);
    EXPECT_EQ(app::windowHideFlag(app::kDropWindowSelector), 0);
    EXPECT_FALSE(sheet.trayMenuItems()[1].checked);
}

}  // namespace
}  // namespace velloran::ui
