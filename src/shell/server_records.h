// The two records that the media server sends with WM_COPYDATA, read from
// their exact byte layouts. The bytes come from another process: a payload
// shorter than its record is refused, and a text field without its
// terminator is cut at the field's end, so nothing is ever read past the
// payload or from one field into the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velloran::shell {

// ServerListEntry: address in bytes 0-99, name in bytes 100-199, each an
// 8-bit NUL-terminated text.
inline constexpr size_t kServerListEntrySize = 200;
inline constexpr size_t kServerAddressField = 100;
inline constexpr size_t kServerNameField = 100;

// ClientStatusRecord: address 0-1023 (8-bit), file 1024-2047 (UTF-8), size
// 2048-2055 and position 2056-2063 (64-bit, low half first), state 2064-2067.
inline constexpr size_t kClientStatusRecordSize = 2068;
inline constexpr size_t kClientAddressField = 1024;
inline constexpr size_t kClientFileField = 1024;
inline constexpr size_t kClientSizeOffset = 2048;
inline constexpr size_t kClientPositionOffset = 2056;
inline constexpr size_t kClientStateOffset = 2064;

struct ServerListEntry {
    std::string address;  // at most 99 bytes, as sent (8-bit text)
    std::string name;     // at most 99 bytes, as sent
    bool operator==(const ServerListEntry&) const = default;
};

struct ClientStatusRecord {
    std::string address;  // at most 1023 bytes, as sent (8-bit text)
    std::string file;     // at most 1023 bytes, UTF-8 as sent
    uint64_t size = 0;
    uint64_t position = 0;
    uint32_t state = 0;  // nonzero while the transfer is active
    bool operator==(const ClientStatusRecord&) const = default;
};

// nullopt when `size` is shorter than the record; extra bytes are ignored.
std::optional<ServerListEntry> readServerListEntry(const uint8_t* data, size_t size);
std::optional<ClientStatusRecord> readClientStatusRecord(const uint8_t* data, size_t size);

// The text of a fixed field: up to its first NUL, and never more than
// fieldSize - 1 bytes, so that it always fits the field with its terminator.
std::string readFixedText(const uint8_t* field, size_t fieldSize);

}  // namespace velloran::shell
