/*
 * Turns a client status record from the server process into the display texts of one client-table
 * row, replacing invalid UTF-8 in the address and file.
 */
#include "shell/client_row.h"

#include <cstdio>

#include "platform/text.h"

namespace velloran::shell {

std::string clientSizeText(uint64_t size) {
    char text[64];
    // Uses decimal megabytes: 1,500,000 bytes gives "1.50MB".
    std::snprintf(text, sizeof text, "%0.2f%s", double(size) * 0.000001, "MB");
    return text;
}

std::string clientProgressText(uint64_t size, uint64_t position) {
    if (size == 0) return {};
    // Capping keeps the percentage at 100 or below when the record's position runs past its size.
    if (position > size) position = size;
    // 128-bit product: the record comes from another process and may hold
    // sizes where position * 100 would overflow 64 bits.
    auto percent = unsigned((unsigned __int128)position * 100 / size);
    char text[32];
    std::snprintf(text, sizeof text, "%u%s", percent, "%");
    return text;
}

const char* clientStatusText(uint32_t state) {
    return state != 0 ? "Playing" : "Stop";
}

ClientRowTexts clientRowTexts(const ClientStatusRecord& record) {
    ClientRowTexts row;
    row.address = platform::toValidUtf8(record.address);
    row.file = platform::toValidUtf8(record.file);
    row.size = clientSizeText(record.size);
    row.progress = clientProgressText(record.size, record.position);
    row.status = clientStatusText(record.state);
    return row;
}

}  // namespace velloran::shell
