// The table of screenshots. To add one, append an entry to kShots below:
//
//     {"scheduler-dialog-{brand}", kAllBrands, [](ShotContext& c) -> QWidget* {
//          auto* dialog = new SchedulerDialog(...);  // any top-level widget
//          return dialog;
//      }},
//
// The sheet's pages need no entry: every page of every brand is rendered as
// "sheet-{brand}-{page}" (see screenshots_main.cpp). To show a page in a
// particular state, select it on c.sheet and return &c.sheet.
#include "screenshots/shots.h"

#include <QMenu>
#include <QTabWidget>

#include "ui/shell/about_dialog.h"
#include "ui/shell/drop_window.h"
#include "ui/shell/menu_builder.h"
#include "ui/shell/property_sheet.h"

namespace velloran::screenshots {

namespace {

using app::Brand;

const std::vector<Brand> kAllBrands{Brand::Halmerix, Brand::Corvanth, Brand::Tavro};
const std::vector<Brand> kDropWindowBrands{Brand::Halmerix, Brand::Corvanth};

QWidget* trayMenu(ShotContext& c) {
    auto* menu = new QMenu;
    ui::fillMenu(*menu, c.sheet.trayMenuItems(), {});
    return menu;
}

QWidget* dropWindow(ShotContext& c) {
    return ui::DropWindow::create(c.brand);
}

QWidget* aboutDialog(ShotContext& c) {
    return new ui::AboutDialog(c.brand);
}

}  // namespace

const std::vector<Shot>& shots() {
    static const std::vector<Shot> kShots{
        {"tray-menu-{brand}", kAllBrands, trayMenu},
        {"drop-window-{brand}", kDropWindowBrands, dropWindow},
        {"about-dialog-{brand}", kAllBrands, aboutDialog},
    };
    return kShots;
}

}  // namespace velloran::screenshots
