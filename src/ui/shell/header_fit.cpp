/*
 * Widens, never narrows, each header section so that its display title fits in the header font,
 * plus the style's header margin on both sides and four more pixels; with no header or no model it
 * does nothing.
 */
#include "ui/shell/header_fit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>

namespace velloran::ui {

void fitSectionsToTitles(QHeaderView* header) {
    if (!header || !header->model()) return;
    const QFontMetrics fm = header->fontMetrics();
    const int margins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int i = 0; i < header->count(); ++i) {
        const QString title =
            header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        const int need = fm.horizontalAdvance(title) + margins;
        if (header->sectionSize(i) < need) header->resizeSection(i, need);
    }
}

}  // namespace velloran::ui
