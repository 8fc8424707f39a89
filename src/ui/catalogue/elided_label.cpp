/*
 * Paints the whole text on one line, cut in the middle to the label's present contents width at
 * each paint, and keeps the full text as the tool tip.
 */
#include "ui/catalogue/elided_label.h"

#include <QPainter>

namespace velloran::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    // Ignored width lets layouts make the label narrower than its text; the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // The same text again changes neither the tool tip nor triggers a repaint.
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text_, Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height() + 2};
}

QSize ElidedLabel::minimumSizeHint() const {
    // At least 40 pixels wide, whatever the text.
    return {40, fontMetrics().height() + 2};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace velloran::ui
