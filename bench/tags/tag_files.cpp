/*
 * Builds whole MP3 and WMA files in memory as byte strings for the tag benchmark. Integer helpers
 * encode big-endian, little-endian or synchsafe bytes. frame() and object() wrap payloads in ID3v2
 * frame and ASF object headers, and makeMp3 and makeWma stack these into complete files. The bytes
 * depend only on the index, and every length field is computed from the string it describes, so
 * payloads can change without recounting sizes by hand.
 */
#include "tag_files.h"

#include <cstdint>

namespace velloran::bench {

namespace {

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}
std::string le32(uint32_t v) {
    return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}
std::string le64(uint64_t v) {
    return le32(uint32_t(v)) + le32(uint32_t(v >> 32));
}
// Keeps 7 bits per byte with the top bit clear, as ID3v2 tag sizes and ID3v2.4 frame sizes need,
// and bits above the 28th are lost; for example 2600 is 20*128 + 40, which gives the bytes 00 00
// 14 28.
std::string synchsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}
// Widens each byte to one little-endian 16-bit unit, which is right only for ASCII input; a byte
// of 0x80 or above becomes the code point of the same value.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += le16(uint16_t(uint8_t(c)));
    return out;
}

// The 10-byte ID3v2 frame header is the 4-byte id, then the payload size, then two zero flag
// bytes; the size leaves out the header and is synchsafe for version 4 and plain big-endian
// otherwise.
std::string frame(int version, const char* id, const std::string& payload) {
    uint32_t n = uint32_t(payload.size());
    return std::string(id) + (version == 4 ? synchsafe(n) : be32(n)) + std::string(2, '\0') +
           payload;
}

// Each frame is 417 bytes: the same fixed 4-byte header followed by zeros, so the 12 frames
// makeMp3 asks for add 5004 bytes of audio.
std::string mpegAudio(int frames) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        std::string f(417, '\0');
        f[0] = '\xFF';
        f[1] = '\xFB';
        f[2] = '\x90';
        f[3] = '\x44';
        out += f;
    }
    return out;
}

// Builds the 128-byte ID3v1 block: resizing to 33 leaves a 30-byte title field after "TAG" and
// cuts longer titles, the artist fills bytes 33 to 62, zeros fill the rest, and the last byte
// holds the genre.
std::string id3v1(const std::string& title, const std::string& artist) {
    std::string b = "TAG" + title;
    b.resize(33, '\0');
    b += artist;
    b.resize(127, '\0');
    b += char(17);
    return b;
}

// ASF GUIDs in file byte order.
const char kHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kData[] = "\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kFileProps[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
const char kStreamProps[] = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65";
const char kAudioMedia[] = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
const char kNoCorrection[] = "\x00\x57\xFB\x20\x55\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
const char kContent[] = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kExtContent[] = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50";

std::string guid(const char* g) {
    return std::string(g, 16);
}
// The 64-bit little-endian size counts the 24 bytes of GUID and size field as well as the body.
std::string object(const char* g, const std::string& body) {
    return guid(g) + le64(24 + body.size()) + body;
}

// Both lengths are in bytes and include the two-byte terminator, so "WM/Genre" gives a name length
// of 18; the 0 written between name and value is the value type.
std::string descriptor(const std::string& name, const std::string& value) {
    std::string n = utf16(name) + std::string(2, '\0');
    std::string v = utf16(value) + std::string(2, '\0');
    return le16(uint16_t(n.size())) + n + le16(0) + le16(uint16_t(v.size())) + v;
}

}  // namespace

std::string makeMp3(int index) {
    const std::string n = std::to_string(index);
    const std::string audio = mpegAudio(12);
    // Index modulo 4 picks the layout: 0 and 1 give an ID3v2.3 tag, 2 an ID3v2.4 tag, and 3 only
    // an ID3v1 block after the audio, so the default 4000 files split 2000, 1000 and 1000.
    switch (index % 4) {
        case 0:
        case 1: {
            // Every payload starts with encoding byte 0; APIC's 14-byte prefix is that byte, a
            // NUL-ended MIME type, a picture-type byte and an empty description, before 2000 bytes
            // of image data.
            std::string frames =
                frame(3, "TIT2", std::string(1, '\0') + "Song number " + n) +
                frame(3, "TPE1", std::string(1, '\0') + "Artist " + n) +
                frame(3, "TALB", std::string(1, '\0') + "Album " + n) +
                frame(3, "TCON", std::string(1, '\0') + "(17)") +
                frame(3, "TYER", std::string(1, '\0') + "2004") +
                frame(3, "COMM", std::string("\0eng\0", 5) + "A comment") +
                frame(3, "APIC", std::string("\0image/jpeg\0\3\0", 14) + std::string(2000, 'j'));
            frames.append(512, '\0');  // padding
            // The header is "ID3", the major version, a zero revision and zero flags, then the
            // synchsafe tag size, which leaves out these 10 bytes but counts the 512 padding
            // bytes.
            return "ID3\x03" + std::string(2, '\0') + synchsafe(uint32_t(frames.size())) + frames +
                   audio;
        }
        case 2: {
            // Encoding byte 1 with an FF FE byte-order mark makes the title UTF-16LE ending in two
            // NULs; the other v2.4 frames use encoding byte 3, UTF-8.
            std::string title = "\x01\xFF\xFE" + utf16("Titre " + n) + std::string(2, '\0');
            std::string frames = frame(4, "TIT2", title) +
                                 frame(4, "TPE1",
                                       "\x03"
                                       "K\xC3\xBCnstler " +
                                           n) +
                                 frame(4, "TALB",
                                       "\x03"
                                       "Album " +
                                           n) +
                                 frame(4, "TCON",
                                       "\x03"
                                       "Electronic") +
                                 frame(4, "TDRC",
                                       "\x03"
                                       "2010-01-01");
            return "ID3\x04" + std::string(2, '\0') + synchsafe(uint32_t(frames.size())) + frames +
                   audio;
        }
        default:
            return audio + id3v1("Old song " + n, "Old artist");
    }
}

std::string makeWma(int index) {
    const std::string n = std::to_string(index);
    std::string fileProps = std::string(16, '\0') + le64(0) + le64(0) + le64(10) +
                            le64(2000000000) + le64(2000000000) + le64(3000) + le32(2) +
                            le32(3200) + le32(3200) + le32(128000);
    std::string audioSpecific = le16(0x161) + le16(2) + le32(44100) + le32(16000) + le16(2973) +
                                le16(16) + le16(10) + std::string(10, '\0');
    std::string stream = guid(kAudioMedia) + guid(kNoCorrection) + le64(0) +
                         le32(uint32_t(audioSpecific.size())) + le32(0) + le16(1) + le32(0) +
                         audioSpecific;
    std::string title = utf16("Track " + n) + std::string(2, '\0');
    std::string author = utf16("Performer " + n) + std::string(2, '\0');
    // Five 16-bit byte lengths come first (title, author and three fields left empty), then only
    // the two non-empty strings.
    std::string content = le16(uint16_t(title.size())) + le16(uint16_t(author.size())) + le16(0) +
                          le16(0) + le16(0) + title + author;
    std::string ext = le16(3) + descriptor("WM/AlbumTitle", "Record " + n) +
                      descriptor("WM/Genre", "Jazz") + descriptor("WM/Year", "1999");
    std::string objects = object(kFileProps, fileProps) + object(kStreamProps, stream) +
                          object(kContent, content) + object(kExtContent, ext);
    // Adds 30 fixed bytes (GUID, size, the 4-byte object count and two reserved bytes) to the
    // children; the count 4 has to match the number of objects joined above.
    std::string header = guid(kHeader) + le64(30 + objects.size()) + le32(4) + "\x01\x02" + objects;
    std::string packets(3200 * 2, '\0');
    // The fixed part is 50 bytes: GUID, size, a zeroed 16-byte file id, the packet count 2 and two
    // reserved bytes, followed by two zeroed 3200-byte packets.
    std::string data = guid(kData) + le64(50 + packets.size()) + std::string(16, '\0') + le64(2) +
                       "\x01\x01" + packets;
    return header + data;
}

}  // namespace velloran::bench
