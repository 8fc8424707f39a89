// The About dialog of the tray and drop-window menus: modal, ended by OK.
#pragma once

#include <QDialog>

#include "app/brand.h"

namespace velloran::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(const app::BrandTraits& brand, QWidget* parent = nullptr);
};

}  // namespace velloran::ui
