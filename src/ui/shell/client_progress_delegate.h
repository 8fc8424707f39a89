// The client table's progress column: a bar beside the percentage text, so a
// transfer's progress reads at a glance. A cell without a percentage (a file
// of unknown size) shows its text only.
#pragma once

#include <QStyledItemDelegate>

namespace velloran::ui {

class ClientProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The percent of a cell's text ("42%" gives 42); -1 when there is none.
    static int percentOf(const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace velloran::ui
