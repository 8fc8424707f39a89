/*
 * Keeps the process-wide configuration state in one mutex-guarded function-local singleton: the
 * consumer INI path, the language file path and the brand text. computeConfigurationPaths() fills
 * the paths from the current directory, and loadBrandName() then reads the brand through the
 * consumer path. The getters return copies taken under the lock. Brand queries and language
 * lookups build on these getters, so each lookup rereads the language file at whatever path is
 * current.
 */
#include "app/configuration.h"

#include <mutex>

#include "app/config_keys.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velloran::app {
namespace {

struct Configuration {
    std::mutex lock;
    std::string consumerIniPath;
    std::string languageFilePath;
    // Starts as the same missing-text value that loadBrandName() gets when the key is absent.
    std::string brandName = kMissingText;
};

Configuration& configuration() {
    static Configuration instance;
    return instance;
}

}  // namespace

void computeConfigurationPaths() {
    const std::string dir = platform::currentDirectory();
    // The selection is read through an explicit path and before the lock is taken, so no getter
    // locks the non-recursive mutex a second time. For example, selection "2" gives
    // <dir>/<kLanguageFolder>/<kLanguageFilePrefix>2.ini.
    const std::string selection =
        readConfigText(keys::kLanguage, kPathSize, platform::joinPath(dir, kLanguageIniFile));
    std::string consumer = platform::joinPath(dir, kConsumerIniFile);
    std::string language =
        platform::joinPath(platform::joinPath(dir, kLanguageFolder),
                           std::string(kLanguageFilePrefix) + selection + ".ini");
    Configuration& config = configuration();
    // Both paths are replaced under one lock, so a reader never sees a consumer path and a
    // language path from different runs.
    std::lock_guard guard(config.lock);
    config.consumerIniPath = std::move(consumer);
    config.languageFilePath = std::move(language);
}

void loadBrandName() {
    // ConsumerIniPath() takes the lock itself. Reading here, before the guard below, avoids
    // locking the std::mutex twice on one thread.
    std::string brand = readConfigText(keys::kBrand, kBrandNameSize, ConsumerIniPath());
    Configuration& config = configuration();
    std::lock_guard guard(config.lock);
    config.brandName = std::move(brand);
}

std::string ConsumerIniPath() {
    Configuration& config = configuration();
    std::lock_guard guard(config.lock);
    return config.consumerIniPath;
}

std::string LanguageFilePath() {
    Configuration& config = configuration();
    std::lock_guard guard(config.lock);
    return config.languageFilePath;
}

std::string BrandName() {
    Configuration& config = configuration();
    std::lock_guard guard(config.lock);
    return config.brandName;
}

Brand currentBrand() {
    return brandFromName(BrandName());
}

const BrandTraits* currentBrandTraits() {
    return brandTraits(currentBrand());
}

bool isBrand(Brand brand) {
    // None is excluded first, so a brand text that names no brand never counts as a match.
    return brand != Brand::None && currentBrand() == brand;
}

std::string languageText(std::string_view section, std::string_view key, size_t bufferSize) {
    return platform::iniReadString(LanguageFilePath(), section, key, kMissingText, bufferSize);
}

int languageInt(std::string_view section, std::string_view key, int defaultValue) {
    return platform::iniReadInt(LanguageFilePath(), section, key, defaultValue);
}

void setConfigurationForTesting(std::string consumerIniPath, std::string languageFilePath,
                                std::string brandName) {
    Configuration& config = configuration();
    std::lock_guard guard(config.lock);
    config.consumerIniPath = std::move(consumerIniPath);
    config.languageFilePath = std::move(languageFilePath);
    config.brandName = std::move(brandName);
}

}  // namespace velloran::app
