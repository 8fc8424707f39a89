// The brand's About page of the main sheet (CAboutPage for TAVRO,
// CHalmerixAboutPage, CCorvanthAboutPage).
#pragma once

#include "app/brand.h"
#include "ui/shell/sheet_page.h"

namespace velloran::ui {

class AboutPage : public SheetPage {
    Q_OBJECT
  public:
    explicit AboutPage(const app::BrandTraits& brand, QWidget* parent = nullptr);
};

}  // namespace velloran::ui
