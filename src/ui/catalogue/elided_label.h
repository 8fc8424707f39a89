// A one-line label that keeps its whole text and shows as much of it as fits,
// cut in the middle, however wide the page becomes: a long path stays
// readable at both ends.
#pragma once

#include <QWidget>

namespace velloran::ui {

class ElidedLabel : public QWidget {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void clear() { setText({}); }
    // What is painted at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace velloran::ui
