/*
 * Turns catalogue values into stable 64-bit keys with FNV-1a, writes keys as fixed 16-digit hex
 * and reads them back, and builds and splits the slash-separated ids handed to players.
 */
#include "server/content/object_id.h"

namespace velloran::server {

uint64_t contentKey(std::string_view value) {
    // The FNV-1a 64-bit offset basis and prime; each byte is XORed in before the multiply.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : value) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string keyText(uint64_t key) {
    static const char kDigits[] = "0123456789abcdef";
    // Zero-padded, most significant digit first: key 255 gives "00000000000000ff".
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[size_t(i)] = kDigits[key & 0xF];
        key >>= 4;
    }
    return text;
}

std::optional<uint64_t> parseKeyText(std::string_view text) {
    // Sixteen digits fill exactly 64 bits, so nothing overflows; capital hex is rejected, so only
    // keyText's own form reads back.
    if (text.size() != 16) return std::nullopt;
    uint64_t key = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        key = (key << 4) | uint64_t(digit);
    }
    return key;
}

std::string itemId(const std::string& container, uint64_t key) {
    return container + "/i" + keyText(key);
}

std::string parentOf(const std::string& id) {
    if (id == "0") return "-1";
    const size_t slash = id.rfind('/');
    // The text before the last slash: "music/all/i..." gives "music/all", and an id with no slash
    // gives "0".
    return slash == std::string::npos ? "0" : id.substr(0, slash);
}

}  // namespace velloran::server
