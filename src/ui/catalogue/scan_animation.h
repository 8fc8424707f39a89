// The page's busy animation: a ring of dots whose bright dot runs round while
// a scan job works, painted by the widget itself.
#pragma once

#include <QTimer>
#include <QWidget>

namespace velloran::ui {

class ScanAnimation : public QWidget {
    Q_OBJECT
  public:
    explicit ScanAnimation(QWidget* parent = nullptr);

    void setPlaying(bool playing);
    bool playing() const { return timer_.isActive(); }
    int frame() const { return frame_; }
    QSize sizeHint() const override { return {36, 36}; }

    static constexpr int kDots = 12;
    static constexpr int kFrameMs = 80;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace velloran::ui
