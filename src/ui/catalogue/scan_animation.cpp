/*
 * Draws a ring of dots. A timer moves frame_ on by one every kFrameMs and asks for a repaint.
 * paintEvent places kDots dots on a circle: small and dim while stopped, otherwise fading with
 * their distance behind the frame's dot.
 */
#include "ui/catalogue/scan_animation.h"

#include <QPainter>

#include <cmath>

namespace velloran::ui {

ScanAnimation::ScanAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps round: after frame 11 comes frame 0.
        frame_ = (frame_ + 1) % kDots;
        update();
    });
}

void ScanAnimation::setPlaying(bool playing) {
    // Asking for the current state does nothing, so a repeated start does not reset the frame.
    if (playing == timer_.isActive()) return;
    if (playing) {
        frame_ = 0;
        timer_.start();
    } else {
        timer_.stop();
    }
    update();
}

void ScanAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor idle = palette().color(QPalette::Mid);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The 5-pixel margin keeps the largest dot, of radius 3.2, inside the 36-pixel widget.
    const double radius = std::min(width(), height()) / 2.0 - 5.0;
    for (int i = 0; i < kDots; ++i) {
        // Subtracting a quarter turn puts dot 0 at the top. Since y grows downwards, higher
        // indices run clockwise.
        double angle = 2.0 * M_PI * i / kDots - M_PI / 2.0;
        QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (!playing()) {
            painter.setBrush(idle);
            painter.drawEllipse(at, 1.5, 1.5);
            continue;
        }
        // The dot of the frame is brightest; the ones behind it fade out.
        int behind = (frame_ - i + kDots) % kDots;
        QColor c = accent;
        c.setAlphaF(std::max(0.15, 1.0 - behind * 0.12));
        painter.setBrush(c);
        painter.drawEllipse(at, 3.2 - behind * 0.12, 3.2 - behind * 0.12);
    }
}

}  // namespace velloran::ui
