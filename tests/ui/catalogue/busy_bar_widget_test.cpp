#include "ui/catalogue/busy_bar_widget.h"

#include <QImage>

#include <gtest/gtest.h>

namespace velloran::ui {
namespace {

// The strip as painted, grabbed from the widget, compared with the layout of
// the bar's state at a few ticks.
TEST(BusyBarWidget, PaintsTheSegmentAsAGradientOverTheBackground) {
    BusyBarWidget widget;
    widget.setFrameStyle(QFrame::NoFrame);  // the client area is the whole widget
    widget.resize(200, 20);
    browser::BusyBar& bar = widget.bar();
    bar.setBackground(browser::makeColour(255, 255, 255));
    bar.setColours(browser::makeColour(0, 0, 0), browser::makeColour(200, 0, 0));
    bar.setLead(40);
    for (int i = 0; i < 60; ++i) widget.tick();  // the tail follows from the 40th tick
    ASSERT_EQ(bar.state().head, 60);
    ASSERT_EQ(bar.state().tail, 21);

    QImage image = widget.grab().toImage();
    ASSERT_EQ(image.width(), 200);
    auto at = [&](int x) { return QColor(image.pixel(x, 10)); };
    EXPECT_EQ(at(10), QColor(255, 255, 255));  // left of the segment
    EXPECT_EQ(at(41), QColor(255, 255, 255));
    EXPECT_EQ(at(150), QColor(255, 255, 255));  // right of it
    // The gradient runs from the left colour at x = 42 to the right one at 120.
    // Bands narrower than a pixel share it: the last drawn one shows.
    EXPECT_NEAR(at(42).red(), 0, 3);
    EXPECT_EQ(at(42).blue(), 0);
    EXPECT_NEAR(at(81).red(), 100, 2);
    EXPECT_NEAR(at(119).red(), 198, 2);
    EXPECT_LT(at(60).red(), at(100).red());

    // Running back the colours are swapped: dark red on the left.
    for (int i = 0; i < 200 && bar.state().direction == 0; ++i) widget.tick();
    for (int i = 0; i < 30; ++i) widget.tick();
    image = widget.grab().toImage();
    const auto& s = bar.state();
    ASSERT_EQ(s.direction, 1);
    int left = 200 * s.head / 100, right = 200 * s.tail / 100;
    ASSERT_LT(left + 4, right);
    EXPECT_GT(QColor(image.pixel(left + 1, 10)).red(), QColor(image.pixel(right - 2, 10)).red());

    // Equal end colours: the background only.
    bar.setColours(0x00FF00, 0x00FF00);
    image = widget.grab().toImage();
    for (int x : {0, left + 1, right - 1, 199}) EXPECT_EQ(QColor(image.pixel(x, 10)), Qt::white);
}

}  // namespace
}  // namespace velloran::ui
