/*
 * Decodes the server's fixed-layout records from raw bytes. One size check against the whole
 * record comes first. Text fields are then read with readFixedText, and numbers with little-endian
 * readers at fixed offsets.
 */
#include "shell/server_records.h"

#include <cstring>

namespace velloran::shell {

namespace {

uint64_t readLe64(const uint8_t* p) {
    uint64_t v = 0;
    // The loop builds the value from byte 7 down to byte 0, so byte 0 ends up lowest: bytes 01 00
    // 00 00 00 00 00 00 give 1.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string readFixedText(const uint8_t* field, size_t fieldSize) {
    if (fieldSize == 0) return {};
    // The search covers only fieldSize - 1 bytes. A 100-byte field with no NUL gives 99 bytes, and
    // its last byte is never read.
    const void* nul = std::memchr(field, 0, fieldSize - 1);
    size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : fieldSize - 1;
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::optional<ServerListEntry> readServerListEntry(const uint8_t* data, size_t size) {
    // Every field offset lies inside the record size, so this single check covers all the reads
    // below.
    if (data == nullptr || size < kServerListEntrySize) return std::nullopt;
    ServerListEntry entry;
    entry.address = readFixedText(data, kServerAddressField);
    entry.name = readFixedText(data + kServerAddressField, kServerNameField);
    return entry;
}

std::optional<ClientStatusRecord> readClientStatusRecord(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kClientStatusRecordSize) return std::nullopt;
    ClientStatusRecord record;
    record.address = readFixedText(data, kClientAddressField);
    record.file = readFixedText(data + kClientAddressField, kClientFileField);
    record.size = readLe64(data + kClientSizeOffset);
    record.position = readLe64(data + kClientPositionOffset);
    record.state = readLe32(data + kClientStateOffset);
    return record;
}

}  // namespace velloran::shell
