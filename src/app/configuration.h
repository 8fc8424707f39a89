// The two configuration paths, the brand, and the language lookup that every
// window uses for its texts. The paths are computed from the current
// directory (the program folder) at program load and again at the start of
// InitInstance; they may be read from any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/brand.h"

namespace velloran::app {

// Text of a missing language text, a missing brand and so on.
inline constexpr char kMissingText[] = "Can't find this string";

// Size of a language text buffer: texts are cut to 79 characters.
inline constexpr size_t kLanguageTextSize = 80;
// Size of the brand buffer and of the two path buffers.
inline constexpr size_t kBrandNameSize = 256;
inline constexpr size_t kPathSize = 512;

// Computes ConsumerIniPath and LanguageFilePath from the current directory:
// <dir>/consumer.ini and <dir>/language/language_configure<N>.ini, where N is
// "language.ini" [LanguageSelection] "Language" (default "0").
void computeConfigurationPaths();

// Reads BrandName from ConsumerIniPath: [ConsumerName] "name", default
// "Can't find this string", at most 255 bytes.
void loadBrandName();

// Full paths, "" before computeConfigurationPaths() first ran.
std::string ConsumerIniPath();
std::string LanguageFilePath();
// The brand text as read (any letter case); kMissingText when not read.
std::string BrandName();

// The brand that BrandName names (case-insensitive), Brand::None otherwise.
Brand currentBrand();
// The traits of the current brand; nullptr when BrandName names none.
const BrandTraits* currentBrandTraits();
// True when BrandName equals `brand` without regard to letter case.
bool isBrand(Brand brand);

// The language lookup: (section, key) from LanguageFilePath, default
// "Can't find this string", cut to bufferSize - 1 characters.
std::string languageText(std::string_view section, std::string_view key,
                         size_t bufferSize = kLanguageTextSize);
// An integer switch of the language file (leading digits; missing: default).
int languageInt(std::string_view section, std::string_view key, int defaultValue);

// For tests and tools that work on another program folder: sets the paths
// and the brand directly.
void setConfigurationForTesting(std::string consumerIniPath, std::string languageFilePath,
                                std::string brandName);

}  // namespace velloran::app
