// The gradient busy bar on screen: a sunken strip that paints the state of a
// BusyBar. The owner sets it up and calls tick() from its own timer.
#pragma once

#include "browser/busy_bar.h"

#include <QFrame>

namespace velloran::ui {

class BusyBarWidget : public QFrame {
    Q_OBJECT
  public:
    explicit BusyBarWidget(QWidget* parent = nullptr);

    browser::BusyBar& bar() { return bar_; }
    // One animation step, then a repaint.
    void tick();

    // A Qt colour as the bar keeps it (0x00BBGGRR), and back.
    static uint32_t toColourRef(const QColor& colour);
    static QColor fromColourRef(uint32_t colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    browser::BusyBar bar_;
};

}  // namespace velloran::ui
