/*
 * Holds the fixed table of the three brands and looks entries up in it, by name or by enum value,
 * with Brand::None and "" when nothing matches.
 */
#include "app/brand.h"

#include <array>

#include "platform/text.h"

namespace velloran::app {
namespace {

constexpr std::array kTavroPages{SheetPage::SharedFolder, SheetPage::MediaFiles, SheetPage::System,
                                 SheetPage::FileTypes, SheetPage::About};
constexpr std::array kFullPages{SheetPage::SharedFolder, SheetPage::MediaFiles, SheetPage::System,
                                SheetPage::RadioList,    SheetPage::FileTypes,  SheetPage::About};

// Entries follow the field order of BrandTraits: brand, name, default server name, System page
// name, icon, drop window and its bitmap, pages, About kind, then the three flags.
const std::array<BrandTraits, 3> kBrands{{
    {Brand::Tavro, "TAVRO", "Tavro Media Server", "TAVRO", 128, false, 0, kTavroPages,
     AboutKind::LanguageTexts, false, true, false},
    {Brand::Halmerix, "HALMERIX", "Halmerix Media Server", "Halmerix Media Server", 181, true, 182,
     kFullPages, AboutKind::Halmerix, true, false, true},
    {Brand::Corvanth, "CORVANTH", "Media Server", "Media Server", 204, true, 198, kFullPages,
     AboutKind::Corvanth, true, false, true},
}};

}  // namespace

// Compared without regard to case, so "tavro" also gives Brand::Tavro; the first match in table
// order wins.
Brand brandFromName(std::string_view name) {
    for (const BrandTraits& traits : kBrands) {
        if (platform::equalsIgnoreCase(name, traits.name)) return traits.brand;
    }
    return Brand::None;
}

const BrandTraits* brandTraits(Brand brand) {
    for (const BrandTraits& traits : kBrands) {
        if (traits.brand == brand) return &traits;
    }
    return nullptr;
}

const char* defaultServerName(Brand brand) {
    const BrandTraits* traits = brandTraits(brand);
    // Gives the empty text rather than nullptr for an unknown brand, so callers can use the result
    // directly.
    return traits ? traits->defaultServerName : "";
}

}  // namespace velloran::app
