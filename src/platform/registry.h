// A persistent, file-backed registry with the key/value semantics the program
// relies on: hives, keys named by backslash-separated paths (matched without
// regard to ASCII letter case), REG_SZ and REG_DWORD values, a key with
// subkeys that cannot be deleted. One file per hive below registryDirectory();
// every write replaces that file atomically and is safe between processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velloran::platform {

enum class Hive { CurrentUser, LocalMachine };

enum RegResult : int {
    kRegOk = 0,
    kRegNotFound = 2,      // ERROR_FILE_NOT_FOUND
    kRegAccessDenied = 5,  // ERROR_ACCESS_DENIED: the key still has subkeys
    kRegFailed = 1,        // the store could not be read or written
};

// RegCreateKeyEx: creates the key and its missing parents (an existing key is fine).
RegResult regCreateKey(Hive hive, std::string_view key);
bool regKeyExists(Hive hive, std::string_view key);
// RegDeleteKey: deletes a key that has no subkeys, with its values.
RegResult regDeleteKey(Hive hive, std::string_view key);

// SHSetValue: creates the key when missing, then sets the value.
RegResult regSetString(Hive hive, std::string_view key, std::string_view name,
                       std::string_view value);
RegResult regSetDword(Hive hive, std::string_view key, std::string_view name, uint32_t value);

// SHGetValue: nullopt when the key or value is missing or of the other type.
std::optional<std::string> regGetString(Hive hive, std::string_view key, std::string_view name);
std::optional<uint32_t> regGetDword(Hive hive, std::string_view key, std::string_view name);

}  // namespace velloran::platform
