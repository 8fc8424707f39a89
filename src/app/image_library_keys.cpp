/*
 * Saves and puts back the image library's registry state around a run. write() first records
 * whether each key existed and the string or DWORD data of each value, then creates the keys and
 * sets the values. restore() works only from those records, and at most once per write().
 */
#include "app/image_library_keys.h"

#include <array>

#include "platform/registry.h"

namespace velloran::app {
namespace {

using platform::Hive;

constexpr std::array kPathValues{"BinPath", "ConfigurePath", "LibPath"};
// Deletion order at exit: children before parents.
constexpr std::array kKeysInDeleteOrder{kImageLibraryQuantumKey, kImageLibraryVersionKey,
                                        kImageLibraryCurrentKey, kImageLibraryRootKey};

}  // namespace

void ImageLibraryKeys::write(const std::string& folder) {
    keyExisted_.clear();
    values_.clear();
    // Existence is recorded before any key is created. Recorded afterwards, every key would look
    // pre-existing and restore() would delete none.
    for (const char* key : kKeysInDeleteOrder) {
        keyExisted_.emplace_back(key, platform::regKeyExists(Hive::LocalMachine, key));
    }
    auto save = [this](const char* key, const char* name) {
        // Both the string and the DWORD read are kept. restore() prefers the string, and a value
        // with neither keeps this program's data.
        values_.push_back({key, name, platform::regGetString(Hive::LocalMachine, key, name),
                           platform::regGetDword(Hive::LocalMachine, key, name)});
    };
    for (const char* name : kPathValues) save(kImageLibraryQuantumKey, name);
    save(kImageLibraryCurrentKey, "Version");
    save(kImageLibraryCurrentKey, "QuantumDepth");
    for (const char* name : kPathValues) save(kImageLibraryCurrentKey, name);
    written_ = true;

    platform::regCreateKey(Hive::LocalMachine, kImageLibraryQuantumKey);
    platform::regCreateKey(Hive::LocalMachine, kImageLibraryCurrentKey);
    for (const char* name : kPathValues) {
        platform::regSetString(Hive::LocalMachine, kImageLibraryQuantumKey, name, folder);
    }
    platform::regSetString(Hive::LocalMachine, kImageLibraryCurrentKey, "Version", "6.0.4");
    platform::regSetDword(Hive::LocalMachine, kImageLibraryCurrentKey, "QuantumDepth", 16);
    for (const char* name : kPathValues) {
        platform::regSetString(Hive::LocalMachine, kImageLibraryCurrentKey, name, folder);
    }
}

void ImageLibraryKeys::restore() {
    if (!written_) return;
    // Cleared before any work, so a second restore() returns at once.
    written_ = false;
    auto existed = [this](const char* key) {
        for (const auto& [name, was] : keyExisted_) {
            // A key missing from the records counts as one that did not exist.
            if (name == key) return was;
        }
        return false;
    };
    // Values of keys that were there before get their earlier data back. The
    // registry layer cannot remove a single value, so a value this program
    // added to an existing key stays (with this program's data).
    for (const SavedValue& value : values_) {
        // Values under keys that did not exist are skipped, because those keys are deleted below.
        if (!existed(value.key)) continue;
        if (value.text) {
            platform::regSetString(Hive::LocalMachine, value.key, value.name, *value.text);
        } else if (value.number) {
            platform::regSetDword(Hive::LocalMachine, value.key, value.name, *value.number);
        }
    }
    for (const char* key : kKeysInDeleteOrder) {
        // Runs in kKeysInDeleteOrder: the quantum key before its version parent, and the root
        // last.
        if (!existed(key)) platform::regDeleteKey(Hive::LocalMachine, key);
    }
}

}  // namespace velloran::app
