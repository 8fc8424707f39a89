// A page whose real widgets are not built yet: its caption, and a line that
// says where the same work is done meanwhile.
#pragma once

#include "app/brand.h"
#include "ui/shell/sheet_page.h"

namespace velloran::ui {

class PlaceholderPage : public SheetPage {
    Q_OBJECT
  public:
    PlaceholderPage(app::SheetPage page, const app::BrandTraits& brand, QWidget* parent = nullptr);
};

}  // namespace velloran::ui
