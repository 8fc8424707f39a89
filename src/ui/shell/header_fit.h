// Column widths that never cut a column's title: the fixed widths of the
// lists are kept as the least width, and a title that needs more (a longer
// word in another language) gets what it needs.
#pragma once

class QHeaderView;

namespace velloran::ui {

void fitSectionsToTitles(QHeaderView* header);

}  // namespace velloran::ui
