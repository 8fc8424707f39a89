/*
 * Renders the brands' SVG pictures from the compiled-in resources into pixmaps and icons.
 * brandPicturePath registers the resources once and forms each path from the lowercased brand name
 * and the picture's file name. brandPicture draws that SVG onto a transparent image, and brandIcon
 * gathers it at eight square sizes.
 */
#include "ui/shell/brand_art.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The art is compiled into this library; a static library's resources must
// be registered by name before the first lookup.
static void initBrandArt() {
    Q_INIT_RESOURCE(brand_art);
}

namespace velloran::ui {

namespace {

const char* fileName(BrandPicture picture) {
    switch (picture) {
        case BrandPicture::Icon:
            return "icon.svg";
        case BrandPicture::DropWindow:
            return "drop.svg";
        case BrandPicture::About:
            return "about.svg";
    }
    // Reached only for a value outside the enum, which then falls back to the icon.
    return "icon.svg";
}

}  // namespace

QString brandPicturePath(const app::BrandTraits& brand, BrandPicture picture) {
    // The function-local static runs initBrandArt exactly once, on the first path request, and C++
    // makes its initialisation thread-safe.
    static const bool registered = (initBrandArt(), true);
    (void)registered;
    return QStringLiteral(":/brand/%1/%2")
        .arg(QString::fromLatin1(brand.name).toLower(), QString::fromLatin1(fileName(picture)));
}

QPixmap brandPicture(const app::BrandTraits& brand, BrandPicture picture, QSize size) {
    QSvgRenderer renderer(brandPicturePath(brand, picture));
    // A missing or unparseable SVG gives a null pixmap.
    if (!renderer.isValid()) return {};
    if (size.isEmpty()) size = renderer.defaultSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon brandIcon(const app::BrandTraits& brand) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(brandPicture(brand, BrandPicture::Icon, QSize(side, side)));
    return icon;
}

}  // namespace velloran::ui
