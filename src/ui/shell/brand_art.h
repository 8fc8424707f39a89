// The brands' pictures, drawn as SVG in res/brand/ and built into the
// program: the sheet and tray icon, the drop window's picture (its
// transparent outline gives the window its shape) and the About picture.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "app/brand.h"

namespace velloran::ui {

enum class BrandPicture { Icon, DropWindow, About };

// The icon at every size a desktop asks for.
QIcon brandIcon(const app::BrandTraits& brand);
// The picture rendered at `size` (its drawing size when empty), transparent
// where the drawing is.
QPixmap brandPicture(const app::BrandTraits& brand, BrandPicture picture, QSize size = {});
// The resource path of a picture's SVG (":/brand/halmerix/icon.svg").
QString brandPicturePath(const app::BrandTraits& brand, BrandPicture picture);

}  // namespace velloran::ui
