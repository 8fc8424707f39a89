/*
 * Converts between UTF-16, Latin-1 and UTF-8, repairs and truncates UTF-8, lower-cases and
 * compares names, joins paths and percent-escapes text. Each UTF-8 reader here goes through
 * decodeUtf8, which returns 0 for a malformed sequence, and each caller chooses what to do with
 * rejected bytes: U+FFFD, Latin-1, copying them, or cutting. Only appendUtf8 builds multi-byte
 * output.
 */
#include "platform/text.h"

namespace velloran::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes one code point as one to four bytes; for example 0xE9 becomes C3 A9. Callers pass values
// up to 0x10FFFF and substitute U+FFFD for lone surrogates first.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at `pos`. Returns its length, or 0
// when the bytes there are not a well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF are rejected).
size_t decodeUtf8(std::string_view s, size_t pos, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any continuation byte is read,
    // so reads stay inside s; callers must pass pos < s.size().
    if (s.size() - pos < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // For example C0 80 decodes to 0, below the 0x80 minimum for two bytes, so it is rejected as
    // overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Simple (one to one) lower-case mapping for the scripts a media library's
// names are commonly written in: Latin-1, Latin Extended-A, Greek, Cyrillic.
char32_t lowerCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // U+00D7 is the multiplication sign
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) ||
            (c >= 0x14A && c <= 0x177)) {
            // In these ranges capitals sit at even code points with their small letters just
            // after: 0x100 becomes 0x101, and an odd value is already small.
            return (c % 2 == 0) ? c + 1 : c;
        }
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            // Here the pairing is shifted, with capitals at odd code points, so 0x139 becomes
            // 0x13A.
            return (c % 2 == 1) ? c + 1 : c;
        }
        return c;
    }
    if (c >= 0x386 && c <= 0x3AB) {
        if (c == 0x386) return 0x3AC;
        // For example 0x388 plus 37 gives 0x3AD; the accented capitals map to small letters
        // outside the plain +0x20 offset.
        if (c >= 0x388 && c <= 0x38A) return c + 37;
        if (c == 0x38C) return 0x3CC;
        if (c == 0x38E || c == 0x38F) return c + 63;
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
        return c;
    }
    // 0x400 to 0x40F lie 0x50 below their small forms (0x401 becomes 0x451); the capitals 0x410 to
    // 0x42F lie 0x20 below theirs.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

char lowerAscii(char c) {
    // Only the 26 ASCII capitals change; bytes of 0x80 and above, negative when char is signed,
    // pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Either half alone becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                const char32_t low = text[i + 1];
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else {
                appendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The loop stops when fewer than two bytes remain, which drops an odd last byte; 41 00 read
    // little-endian gives the unit 0x0041.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    return utf16ToUtf8(units);
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp;
        size_t len = decodeUtf8(text, pos, cp);
        // Each rejected byte becomes one U+FFFD, and decoding resumes at the next byte; for
        // example E2 82 41 gives U+FFFD, U+FFFD, 'A'.
        if (len == 0) {
            cp = kReplacement;
            len = 1;
        }
        pos += len;
        // Values from 0x10000 take a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which gives
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

bool isValidUtf8(std::string_view text) {
    size_t pos = 0;
    char32_t cp;
    while (pos < text.size()) {
        const size_t len = decodeUtf8(text, pos, cp);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    // Valid text is copied whole; otherwise each rejected byte is widened as Latin-1 into a
    // well-formed two-byte sequence, and well-formed sequences are copied unchanged.
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp;
        const size_t len = decodeUtf8(text, pos, cp);
        if (len == 0) {
            appendUtf8(out, static_cast<unsigned char>(text[pos]));
            ++pos;
        } else {
            out.append(text.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

std::string cutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t end = maxBytes;
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        // The cut falls inside a character: find its lead byte and drop the
        // whole character when it is well formed (stray bytes are cut as bytes).
        size_t start = end;
        // Only a continuation byte at the cut can mean a split character, and its lead is at most
        // three bytes back. For example, cutting 61 C3 A9 at 2 finds the lead at 1, whose two-byte
        // character ends past 2, so only "a" is kept.
        while (start > 0 && end - start < 3 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        char32_t cp;
        const size_t len = decodeUtf8(text, start, cp);
        if (len != 0 && start + len > end) end = start;
    }
    return std::string(text.substr(0, end));
}

std::string cutUtf8Characters(std::string_view text, size_t maxCharacters) {
    size_t characters = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        // Each character starts at a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            // Stops before the lead byte of character maxCharacters + 1; "aéb" with a limit of 2
            // returns "aé" (three bytes), and a limit of 0 returns "".
            if (characters == maxCharacters) return std::string(text.substr(0, pos));
            ++characters;
        }
    }
    return std::string(text);
}

std::string toLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp;
        const size_t len = decodeUtf8(text, pos, cp);
        if (len == 0) {
            out += text[pos];  // not UTF-8: kept as it is
            ++pos;
            continue;
        }
        // Single bytes follow the ASCII rule; multi-byte letters are lowered and re-encoded, so
        // the length can change: 0x130 (two bytes) becomes "i" (one byte).
        if (len == 1) {
            out += lowerAscii(text[pos]);
        } else {
            appendUtf8(out, lowerCodePoint(cp));
        }
        pos += len;
    }
    return out;
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Compares bytes, so only ASCII letters match across case; "É" and "é" differ.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    while (!name.empty() && name.front() == kPathSeparator) name.remove_prefix(1);
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (out.back() != kPathSeparator) out += kPathSeparator;
    out.append(name);
    return out;
}

std::string withTrailingSeparator(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != kPathSeparator) out += kPathSeparator;
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentEscape(std::string_view text, std::string_view alsoEscape) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; a tab (0x09) becomes
        // "%09", and '%' itself is escaped so that unescaping cannot misread it.
        if (c < 0x20 || c == 0x7F || c == '%' ||
            alsoEscape.find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string percentUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two hex digits must follow the '%'; "%0A" gives a newline, while "%4" and "%zz" are kept
        // as written.
        if (text[i] == '%' && text.size() - i > 2 && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace velloran::platform
