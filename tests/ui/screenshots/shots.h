// The windows that `make screenshots` renders into docs/screenshots/.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/brand.h"

namespace velloran::ui {
class CMyPropertySheet;
}

namespace velloran::screenshots {

// What a shot is built in: a program folder of the shot's brand (the
// shipped consumer.ini and language files, VELLORAN_PLATFORM_ROOT below a
// temporary folder) and a main sheet of that brand, built but not started
// (no server, no tray icon, nothing registered).
struct ShotContext {
    const app::BrandTraits& brand;
    ui::CMyPropertySheet& sheet;
    std::string programFolder;
};

struct Shot {
    // The file name without ".png"; "{brand}" is replaced by the brand in
    // lower case.
    std::string name;
    // The brands the shot is taken for (each gives one file).
    std::vector<app::Brand> brands;
    // Builds the window to render. Return the sheet itself, or a new
    // top-level widget (owned by the caller afterwards). The widget is shown,
    // laid out and grabbed.
    std::function<QWidget*(ShotContext&)> build;
};

// The table of shots (shots.cpp).
const std::vector<Shot>& shots();

}  // namespace velloran::screenshots
