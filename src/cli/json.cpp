/*
 * Turns a text into a JSON string literal for the commands' JSON output.
 */
#include "cli/json.h"

#include "platform/text.h"

#include <cstdio>

namespace velloran::cli {

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : platform::toValidUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace velloran::cli
