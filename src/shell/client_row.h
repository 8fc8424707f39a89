// The five texts of a client transfer's row in the System page's client
// table: address, file, size in megabytes, progress and status.
#pragma once

#include <string>

#include "shell/server_records.h"

namespace velloran::shell {

struct ClientRowTexts {
    std::string address;   // column 0
    std::string file;      // column 1, decoded from UTF-8
    std::string size;      // column 2: "%0.2f%s", 1 MB = 1,000,000 bytes: "1.50MB"
    std::string progress;  // column 3: "%u%s": "42%"; "" when the size is 0
    std::string status;    // column 4: "Playing" while the state is nonzero, else "Stop"
    bool operator==(const ClientRowTexts&) const = default;
};

std::string clientSizeText(uint64_t size);
// The percent of position in size, position capped at size; "" for size 0,
// where no progress can be told.
std::string clientProgressText(uint64_t size, uint64_t position);
const char* clientStatusText(uint32_t state);

ClientRowTexts clientRowTexts(const ClientStatusRecord& record);

}  // namespace velloran::shell
