/*
 * Paints progress cells as a style-drawn bar with the percentage text to its right. When the text
 * is not a whole percent from 0 to 100, it falls back to the normal item painting. percentOf picks
 * the case, and paint draws the cell background, then the bar, then the text.
 */
#include "ui/shell/client_progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

namespace velloran::ui {

int ClientProgressDelegate::percentOf(const QString& text) {
    if (!text.endsWith(QLatin1Char('%'))) return -1;
    bool ok = false;
    // chopped(1) drops the '%', so "42%" gives 42, while "101%", "-5%" or "4.2%" give -1.
    const int percent = text.chopped(1).toInt(&ok);
    return ok && percent >= 0 && percent <= 100 ? percent : -1;
}

void ClientProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const int percent = percentOf(text);
    if (percent < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and selection as any cell has them, then the bar.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text cleared, the style draws only the background, focus and selection, and the
    // text is painted separately beside the bar.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    // The text keeps the room that "100%" needs at the right; the bar takes
    // the rest.
    const int textWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("100%")) + 8;
    // For a 100-pixel cell with textWidth 40, the inset cell is 94 wide. The text takes the right
    // 40 pixels and the bar gets 94 - 40 - 2 = 52.
    const QRect cell = option.rect.adjusted(3, 3, -3, -3);
    const QRect textRect(cell.right() - textWidth + 1, option.rect.top(), textWidth,
                         option.rect.height());
    const QRect barRect(cell.left(), cell.top(), qMax(0, cell.width() - textWidth - 2),
                        cell.height());

    QStyleOptionProgressBar bar;
    bar.rect = barRect;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.textVisible = false;
    bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
    // A bar of 4 pixels or less, as in a very narrow column, is not drawn at all.
    if (barRect.width() > 4)
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);

    painter->save();
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

}  // namespace velloran::ui
