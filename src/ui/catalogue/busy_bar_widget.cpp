#include "ui/catalogue/busy_bar_widget.h"

#include <QPainter>

namespace velloran::ui {

BusyBarWidget::BusyBarWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setMinimumHeight(8);
}

void BusyBarWidget::tick() {
    bar_.tick();
    update();
}

uint32_t BusyBarWidget::toColourRef(const QColor& c) {
    return browser::makeColour(c.red(), c.green(), c.blue());
}

QColor BusyBarWidget::fromColourRef(uint32_t c) {
    return QColor(browser::colourRed(c), browser::colourGreen(c), browser::colourBlue(c));
}

void BusyBarWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the sunken border
    QRect client = contentsRect();
    QPainter painter(this);
    painter.setClipRect(client);
    // The strip starts as background, so that equal end colours leave only
    // the background and nothing of an earlier frame.
    painter.fillRect(client, fromColourRef(bar_.state().background));
    browser::BusyBarPaint plan = bar_.paint(client.width());
    for (const auto& band : plan.bands) {
        painter.fillRect(
            QRect(client.left() + band.x0, client.top(), band.x1 - band.x0, client.height()),
            fromColourRef(band.colour));
    }
}

}  // namespace velloran::ui
