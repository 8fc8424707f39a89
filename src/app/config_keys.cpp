/*
 * Implements table-driven access to the INI keys. Each read and write takes a ConfigKey and
 * resolves its file either from an explicit path or from configFilePath. It then passes the key's
 * section, name and default to platform/ini. The named accessors below fix the key and turn
 * booleans into "1" or "0", which readConfigInt reads back as 1 or 0. Consumer-file keys resolve
 * through ConsumerIniPath(), so they reach the consumer file only after
 * computeConfigurationPaths() has run.
 */
#include "app/config_keys.h"

#include <array>

#include "app/configuration.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velloran::app {
namespace {

const std::array kAllKeys{keys::kLanguage,
                          keys::kBrand,
                          keys::kWmv,
                          keys::kServerExitFlag,
                          keys::kDropWindowHidden,
                          keys::kMainWindowHidden,
                          keys::kLiveUpdatePath,
                          keys::kLiveUpdateButton,
                          keys::kLiveUpdateTitle,
                          keys::kWorkDir,
                          keys::kFullPath};

constexpr size_t kLiveUpdateTitleSize = 2048;

// Returns `given` when it is set; otherwise it fills the caller's `storage` and returns that. The
// returned reference lives only as long as that storage, which covers the single INI call that
// uses it.
const std::string& pathOr(const std::string& given, const ConfigKey& key, std::string& storage) {
    if (!given.empty()) return given;
    storage = configFilePath(key);
    return storage;
}

// Parses only leading decimal digits: "12ab" gives 12, while "NULL", "" or a null pointer give 0.
// So a key without a default is read with default 0.
int leadingInt(const char* text) {
    int value = 0;
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
}

// Maps the two header selectors to keys and returns nullptr for any other value, such as 3. The
// callers turn that into a read of 0 or no write at all.
const ConfigKey* hideFlagKey(int selector) {
    if (selector == kDropWindowSelector) return &keys::kDropWindowHidden;
    if (selector == kMainWindowSelector) return &keys::kMainWindowHidden;
    return nullptr;
}

}  // namespace

std::span<const ConfigKey> configurationKeys() {
    return kAllKeys;
}

std::string configFilePath(const ConfigKey& key) {
    if (key.file == ConfigFile::LanguageSelection) {
        return platform::joinPath(platform::currentDirectory(), kLanguageIniFile);
    }
    return ConsumerIniPath();
}

// A null default becomes "", so written-only keys can still be read without dereferencing null.
std::string readConfigText(const ConfigKey& key, size_t bufferSize, const std::string& iniPath) {
    std::string storage;
    return platform::iniReadString(pathOr(iniPath, key, storage), key.section, key.key,
                                   key.defaultValue ? key.defaultValue : "", bufferSize);
}

int readConfigInt(const ConfigKey& key, const std::string& iniPath) {
    std::string storage;
    return platform::iniReadInt(pathOr(iniPath, key, storage), key.section, key.key,
                                leadingInt(key.defaultValue));
}

bool writeConfigText(const ConfigKey& key, const std::string& value, const std::string& iniPath) {
    std::string storage;
    return platform::iniWriteString(pathOr(iniPath, key, storage), key.section, key.key, value);
}

bool wmvTypeEnabled() {
    return readConfigInt(keys::kWmv) != 0;
}

void writeServerExitFlag(bool exiting) {
    writeConfigText(keys::kServerExitFlag, exiting ? "1" : "0");
}

int windowHideFlag(int selector) {
    const ConfigKey* key = hideFlagKey(selector);
    return key ? readConfigInt(*key) : 0;
}

void setWindowHideFlag(int selector, bool hidden) {
    if (const ConfigKey* key = hideFlagKey(selector)) writeConfigText(*key, hidden ? "1" : "0");
}

void writeLiveUpdatePath(const std::string& folder) {
    writeConfigText(keys::kLiveUpdatePath, folder);
}

int liveUpdateButton(const std::string& iniPath) {
    return readConfigInt(keys::kLiveUpdateButton, iniPath);
}

void writeLiveUpdateButton(bool pressed) {
    writeConfigText(keys::kLiveUpdateButton, pressed ? "1" : "0");
}

std::string liveUpdateTitle() {
    return readConfigText(keys::kLiveUpdateTitle, kLiveUpdateTitleSize);
}

// Both values come from one currentDirectory() call, so "workdir" and "fullpath" always name the
// same folder.
void writeGuiPaths() {
    const std::string dir = platform::currentDirectory();
    writeConfigText(keys::kWorkDir, dir);
    writeConfigText(keys::kFullPath, platform::joinPath(dir, kProgramFileName));
}

}  // namespace velloran::app
