/*
 * Builds ID3v2 frames for the tag writer. makeFrame converts UTF-8 to UTF-16 units and writes them
 * as Latin-1 when every unit fits, or otherwise as little-endian UTF-16 with a byte-order mark.
 * For comments it adds a language and an empty description, and for 2.4 it can unsynchronise the
 * body. It rejects bodies that maxFrameBody cannot size, then prefixes the header built by
 * frameHeader and frameId. resynchronised undoes the scheme when frames are read back.
 */
#include "media/audio/id3_frames.h"

#include "platform/text.h"

namespace velloran::media::id3 {

namespace {

// The parser reads Latin-1 without control characters, so text holding any
// is written as UTF-16 too.
bool fitsLatin1(const std::u16string& units) {
    // Surrogates and all other units above 0xFF fail here, so text outside Latin-1 is written as
    // UTF-16.
    for (char16_t c : units) {
        if (c > 0xFF || c < 0x20) return false;
    }
    return true;
}

void appendUtf16(std::string& out, const std::u16string& units) {
    // Writes the mark FF FE, then each unit low byte first; U+20AC becomes AC 20.
    out += "\xFF\xFE";
    for (char16_t c : units) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
}

void putBe(std::string& out, uint32_t v, int bytes) {
    // Most significant byte first: v = 0x012345 with 3 bytes gives 01 23 45.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string_view frameId(Field field, int version) {
    static constexpr std::string_view kLong[] = {"TCON", "TALB", "TPE1", "TIT2", "COMM", "TYER"};
    static constexpr std::string_view kShort[] = {"TCO", "TAL", "TP1", "TT2", "COM", "TYE"};
    // Both tables follow the order of Field, which indexes them directly.
    if (version == 2) return kShort[int(field)];
    if (version == 4 && field == Field::Year) return "TDRC";
    return kLong[int(field)];
}

uint64_t maxFrameBody(int version) {
    if (version == 2) return 0xFFFFFF;
    return 0x0FFFFFFF;  // synchsafe in 2.4; kept below that in 2.3 too
}

uint32_t toSynchsafe(uint32_t v) {
    // Keeps the low 28 bits as four 7-bit groups, each shifted into its own byte; 128 (0x80)
    // becomes 0x0100.
    return ((v & 0x0FE00000u) << 3) | ((v & 0x001FC000u) << 2) | ((v & 0x3F80u) << 1) | (v & 0x7Fu);
}

std::string frameHeader(int version, std::string_view id, uint64_t bodySize, uint8_t formatFlags) {
    std::string h(id);
    // Sizes are cut to 32 bits; makeFrame checks maxFrameBody before calling this.
    const uint32_t size = uint32_t(bodySize);
    if (version == 2) {
        putBe(h, size, 3);
        return h;
    }
    putBe(h, version == 4 ? toSynchsafe(size) : size, 4);
    h.push_back('\0');
    h.push_back(char(formatFlags));
    return h;
}

std::string unsynchronised(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (static_cast<unsigned char>(bytes[i]) != 0xFF) continue;
        // FF E0 becomes FF 00 E0, FF 00 becomes FF 00 00, and a final FF gets a 00 after it.
        if (i + 1 == bytes.size() || static_cast<unsigned char>(bytes[i + 1]) >= 0xE0 ||
            bytes[i + 1] == 0)
            out.push_back('\0');
    }
    return out;
}

std::string resynchronised(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        // Drops the zero after each 0xFF, so FF 00 00 returns to FF 00.
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() &&
            bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

std::string makeFrame(int version, Field field, std::string_view utf8, std::string_view language,
                      bool unsynchronise) {
    const std::u16string units = platform::utf8ToUtf16(utf8);
    const bool latin1 = fitsLatin1(units);
    std::string body(1, latin1 ? '\0' : '\x01');
    if (field == Field::Comment) {
        // A language that is not exactly three bytes falls back to "eng".
        body += language.size() == 3 ? language : std::string_view("eng");
        // An empty description, in the text's encoding (with its own mark).
        if (latin1)
            body.push_back('\0');
        else
            body.append("\xFF\xFE\0\0", 4);
    }
    if (latin1) {
        for (char16_t c : units) body.push_back(char(c));
    } else {
        appendUtf16(body, units);
    }
    uint8_t formatFlags = 0;
    // Applied only for 2.4, marked by frame flag 0x02, the bit the reader checks.
    if (unsynchronise && version == 4) {
        body = unsynchronised(body);
        formatFlags = 0x02;
    }
    if (body.size() > maxFrameBody(version)) return {};
    return frameHeader(version, frameId(field, version), body.size(), formatFlags) + body;
}

}  // namespace velloran::media::id3
