// The content of the About page and of the About dialog, per brand: TAVRO's
// nineteen language texts, or the fixed picture, version line and brand text
// of HALMERIX and CORVANTH.
#pragma once

#include <QWidget>

#include "app/brand.h"

namespace velloran::ui {

enum class AboutPlace { Page, Dialog };

// The About texts of a brand as shown, in order (tests read them back).
QStringList aboutTexts(const app::BrandTraits& brand);

// Builds the content into `parent` (a fresh layout on it).
void buildAboutContent(QWidget* parent, const app::BrandTraits& brand, AboutPlace place);

}  // namespace velloran::ui
