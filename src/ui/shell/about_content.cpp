/*
 * Builds the About content into a given widget in one of two layouts, chosen by the brand's
 * AboutKind. For language-text brands, aboutTexts reads kTavroTextCount texts from the language
 * file, and buildTavro stacks them in the spaced groups of kTavroGroups, with the brand picture
 * beside them only on the page. For the other brands, aboutTexts returns three fixed lines, and
 * buildFixed centres them under a larger picture. Both builders read their texts through
 * aboutTexts, so its order is the order shown.
 */
#include "ui/shell/about_content.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/configuration.h"
#include "shell/window_texts.h"
#include "ui/shell/brand_art.h"

namespace velloran::ui {

namespace {

using shell::about_keys::kTavroTextCount;

// TAVRO's texts in groups: the heading (title and version), the two-line
// introduction, the pages, the catalogue, the formats, the server and the
// update, and the copyright.
constexpr int kTavroGroups[][2] = {{0, 2}, {2, 4}, {4, 8}, {8, 10}, {10, 14}, {14, 17}, {17, 19}};

// Plain text keeps language texts from being read as rich text, and word wrap folds long lines to
// the column's width. `scale` multiplies the current point size: 1.6 on a 10-point font gives 16
// points.
QLabel* label(const QString& text, QWidget* parent, qreal scale = 1.0, bool bold = false,
              bool muted = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont font = l->font();
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    l->setFont(font);
    // Muted lines use the palette's placeholder-text role, so their colour follows the current
    // palette.
    if (muted) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

const shell::FixedAboutTexts& fixedTexts(const app::BrandTraits& brand) {
    // Only Corvanth has its own fixed set; any other brand that reaches this falls to
    // kHalmerixAbout.
    return brand.about == app::AboutKind::Corvanth ? shell::kCorvanthAbout : shell::kHalmerixAbout;
}

QLabel* picture(QWidget* parent, const app::BrandTraits& brand, int side) {
    auto* l = new QLabel(parent);
    l->setPixmap(brandPicture(brand, BrandPicture::About, QSize(side, side)));
    l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    l->setObjectName("aboutPicture");
    return l;
}

void buildTavro(QWidget* parent, const app::BrandTraits& brand, AboutPlace place) {
    const QStringList texts = aboutTexts(brand);
    auto* outer = new QHBoxLayout(parent);
    outer->setSpacing(24);
    // The page shows the brand picture beside the texts; the dialog has none.
    if (place == AboutPlace::Page) outer->addWidget(picture(parent, brand, 160), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    for (const auto& group : kTavroGroups) {
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        // Each pair is a half-open range of text indices: {4, 8} puts texts 4 to 7 in one tightly
        // spaced block.
        for (int i = group[0]; i < group[1]; ++i) {
            const bool heading = i == 0;
            // Text 0 is the heading, bold at 1.6 times the size. Texts 1 and 17 onward are muted
            // at 0.9, and the rest keep the normal size.
            const bool muted = i == 1 || i >= 17;
            QLabel* l =
                label(texts[i], parent, heading ? 1.6 : (muted ? 0.9 : 1.0), heading, muted);
            // Each text gets a stable name from its index, e.g. aboutText4.
            l->setObjectName(QStringLiteral("aboutText%1").arg(i));
            block->addWidget(l);
        }
        column->addLayout(block);
    }
    // The stretch keeps the groups at the top when the column is taller than its content.
    column->addStretch(1);
    outer->addLayout(column, 1);
}

void buildFixed(QWidget* parent, const app::BrandTraits& brand) {
    const QStringList texts = aboutTexts(brand);
    auto* column = new QVBoxLayout(parent);
    column->setSpacing(6);
    // Stretch 1 above and 2 below places the block a third of the way down the spare height: 90
    // spare pixels give 30 above and 60 below.
    column->addStretch(1);
    column->addWidget(picture(parent, brand, 180), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    // The indices follow aboutTexts's fixed order: the first brand line, the version line, then
    // the second brand line.
    QLabel* name = label(texts[0], parent, 1.6, true);
    QLabel* version = label(texts[1], parent);
    QLabel* copyright = label(texts[2], parent, 0.9, false, true);
    for (QLabel* l : {name, version, copyright}) {
        l->setAlignment(Qt::AlignHCenter);
        column->addWidget(l);
    }
    column->addStretch(2);
}

}  // namespace

QStringList aboutTexts(const app::BrandTraits& brand) {
    QStringList texts;
    if (brand.about == app::AboutKind::LanguageTexts) {
        for (size_t i = 0; i < kTavroTextCount; ++i) {
            texts << QString::fromStdString(app::languageText(shell::about_keys::kPageSection,
                                                              shell::about_keys::tavroTextKey(i)));
        }
        return texts;
    }
    const shell::FixedAboutTexts& fixed = fixedTexts(brand);
    texts << QString::fromUtf8(fixed.line1) << QString::fromUtf8(shell::fixed_texts::kVersionLine)
          << QString::fromUtf8(fixed.line2);
    return texts;
}

void buildAboutContent(QWidget* parent, const app::BrandTraits& brand, AboutPlace place) {
    if (brand.about == app::AboutKind::LanguageTexts)
        buildTavro(parent, brand, place);
    else
        buildFixed(parent, brand);
}

}  // namespace velloran::ui
