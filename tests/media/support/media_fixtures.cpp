/*
 * Builds media file bytes in memory for the parser tests. Byte-order and ID3 size encoders feed
 * builders for MPEG audio frames, ID3 tags, RIFF/WAV, AIFF, Ogg/Vorbis and ASF objects, each
 * returning a std::string to concatenate or write out. The larger builders nest the smaller ones:
 * riffWave wraps riffChunk output and asfHeader wraps asfObject output. TempDir gives a test a
 * scratch directory, points VELLORAN_PLATFORM_ROOT at its root subdirectory and deletes the tree
 * when destroyed; write and readAll move bytes between it and strings.
 */
#include "media/support/media_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velloran::media::test {

// Each char() keeps only the low 8 bits, so be16(0x1234) gives 12 34 and le16 gives 34 12.
std::string be16(uint16_t v) {
    return {char(v >> 8), char(v)};
}
std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}
std::string le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le64(uint64_t v) {
    return le32(uint32_t(v)) + le32(uint32_t(v >> 32));
}
// Seven bits per byte with the top bit clear: 200 becomes 00 00 01 48, and bits above the 28th are
// dropped.
std::string synchsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string utf16le(std::u16string_view text, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    // Code units are copied one by one, so surrogate pairs pass through unchanged.
    for (char16_t c : text) out += le16(c);
    return out;
}
std::string utf16be(std::u16string_view text, bool bom) {
    std::string out = bom ? "\xFE\xFF" : "";
    for (char16_t c : text) out += be16(c);
    return out;
}

namespace {

const uint16_t kBitrates[14][5] = {
    {32, 32, 32, 32, 8},       {64, 48, 40, 48, 16},      {96, 56, 48, 56, 24},
    {128, 64, 56, 64, 32},     {160, 80, 64, 80, 40},     {192, 96, 80, 96, 48},
    {224, 112, 96, 112, 56},   {256, 128, 112, 128, 64},  {288, 160, 128, 144, 80},
    {320, 192, 160, 160, 96},  {352, 224, 192, 176, 112}, {384, 256, 224, 192, 128},
    {416, 320, 256, 224, 144}, {448, 384, 320, 256, 160},
};
const uint32_t kRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

std::string mpegHeader(int version, int layer, int bitrateIndex, int rateIndex, int mode,
                       bool padding) {
    std::string h(4, '\0');
    h[0] = char(0xFF);
    // The layer is stored as 4 - layer, so layer 3 gives 01 in bits 1 and 2; version fills bits 3
    // and 4, and the lowest bit is always set.
    h[1] = char(0xE0 | (version << 3) | ((4 - layer) << 1) | 1);
    h[2] = char((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 2 : 0));
    h[3] = char(mode << 6);
    return h;
}

std::string mpegFrame(int version, int layer, int bitrateIndex, int rateIndex, int mode,
                      bool padding) {
    // Version 3 picks columns 0 to 2 by layer; other versions use column 3 for layer 1 and column
    // 4 otherwise.
    int column = version == 3 ? layer - 1 : (layer == 1 ? 3 : 4);
    uint32_t bitrate = kBitrates[bitrateIndex - 1][column];
    uint32_t rate = kRates[version][rateIndex];
    uint32_t samples = layer == 1 ? 384 : (layer == 3 && version != 3 ? 576 : 1152);
    // Layer 1 counts 4-byte units. mpegFrame(3, 3, 9, 0, 1) finds 128 and 44100 with 1152 samples:
    // 144 * 1000 * 128 / 44100 = 417 bytes after integer division; mpegFrame(2, 3, 1, 1, 3) gives
    // 72 * 1000 * 8 / 24000 = 24.
    uint32_t length = layer == 1 ? (12000 * bitrate / rate + (padding ? 1 : 0)) * 4
                                 : samples / 8 * 1000 * bitrate / rate + (padding ? 1 : 0);
    std::string f = mpegHeader(version, layer, bitrateIndex, rateIndex, mode, padding);
    // Only the 4-byte header carries data; the rest of the frame is zero bytes.
    f.resize(length, '\0');
    return f;
}

std::string mpegFrames(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += mpegFrame(3, 3, 9, 0, 1);
    return out;
}

std::string xingFrame(uint32_t frames, uint32_t bytes) {
    std::string f = mpegFrame(3, 3, 9, 0, 0);
    std::string xing = "Xing" + be32(3) + be32(frames) + be32(bytes);
    // The 16 bytes overwrite bytes 36 to 51 of the 417-byte frame: the marker, flags value 3, then
    // the frame and byte counts.
    f.replace(36, xing.size(), xing);
    return f;
}

std::string id3Frame(int version, std::string_view id, std::string_view payload) {
    std::string f(id);
    // Version 2 frames get a 3-byte size and no flags; versions 3 and 4 get a 4-byte size,
    // synchsafe only in 4, then two zero flag bytes. `id` is written as given, so its length must
    // suit the version.
    if (version == 2) {
        uint32_t n = uint32_t(payload.size());
        f += std::string{char(n >> 16), char(n >> 8), char(n)};
    } else {
        f += version == 4 ? synchsafe(uint32_t(payload.size())) : be32(uint32_t(payload.size()));
        f += std::string(2, '\0');
    }
    return f + std::string(payload);
}

std::string id3Tag(int version, const std::vector<std::string>& frames, size_t padding,
                   uint8_t flags) {
    std::string body;
    for (const auto& f : frames) body += f;
    body.append(padding, '\0');
    std::string h = "ID3";
    h += char(version);
    h += '\0';
    h += char(flags);
    // The size counts frames plus padding, not the 10-byte header.
    h += synchsafe(uint32_t(body.size()));
    return h + body;
}

std::string id3v1(std::string_view title, std::string_view artist, std::string_view album,
                  std::string_view year, std::string_view comment, uint8_t genre) {
    std::string b = "TAG";
    // Each field is cut or zero-padded to its width, so the block is always 128 bytes: 3 + 30 + 30
    // + 30 + 4 + 30 + 1.
    auto field = [&](std::string_view s, size_t n) {
        std::string f(s.substr(0, n));
        f.resize(n, '\0');
        b += f;
    };
    field(title, 30);
    field(artist, 30);
    field(album, 30);
    field(year, 4);
    field(comment, 30);
    b += char(genre);
    return b;
}

std::string riffChunk(std::string_view id, std::string_view body, bool bigEndian) {
    uint32_t n = uint32_t(body.size());
    // The size counts the body alone, and no pad byte follows an odd-sized body.
    return std::string(id) + (bigEndian ? be32(n) : le32(n)) + std::string(body);
}

std::string wavFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t bits,
                   bool bigEndian) {
    auto u16 = [&](uint16_t v) { return bigEndian ? be16(v) : le16(v); };
    auto u32 = [&](uint32_t v) { return bigEndian ? be32(v) : le32(v); };
    // Bytes per sample rounded up, times channels: 2 channels of 24 bits give 6. byteRate is
    // written as passed, unchecked against this.
    uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    return riffChunk("fmt ",
                     u16(tag) + u16(channels) + u32(rate) + u32(byteRate) + u16(align) + u16(bits),
                     bigEndian);
}

std::string riffWave(const std::vector<std::string>& chunks, bool bigEndian) {
    std::string body = "WAVE";
    for (const auto& c : chunks) body += c;
    // The RIFF size covers "WAVE" and the chunks; the zero padding added below lies outside it.
    std::string out = riffChunk(bigEndian ? "RIFX" : "RIFF", body, bigEndian);
    if (out.size() < 50) out.resize(50, '\0');  // the parser reads a 50-byte head
    return out;
}

std::string dataChunkHeader(uint32_t size, bool bigEndian) {
    return std::string("data") + (bigEndian ? be32(size) : le32(size));
}

std::string extended80(uint32_t rate) {
    // Normalise: the mantissa's top bit set, exponent 16383 + bit position.
    int exponent = 31;
    uint32_t m = rate;
    // For 44100, whose highest set bit is 15, the loop shifts 16 times, leaving exponent 15, so
    // 16398 is written before the mantissa 44100 << 16.
    while (!(m & 0x80000000u)) {
        m <<= 1;
        --exponent;
    }
    return be16(uint16_t(16383 + exponent)) + be32(m) + be32(0);
}

std::string aiff(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t ssndSize,
                 const std::vector<std::string>& before) {
    // The 18 bytes are channels (2), a zero frame count (4), bits (2) and the 10-byte rate; chunks
    // in `before` come ahead of COMM.
    std::string comm = "COMM" + be32(18) + be16(channels) + be32(0) + be16(bits) + extended80(rate);
    std::string body = "AIFF";
    for (const auto& c : before) body += c;
    body += comm;
    // SSND gets its declared size and two zero words but no sample bytes, so ssndSize can exceed
    // what follows.
    body += "SSND" + be32(ssndSize) + be32(0) + be32(0);
    return "FORM" + be32(uint32_t(body.size())) + body;
}

std::string oggPage(uint64_t granule, uint32_t sequence, const std::vector<std::string>& packets) {
    std::string lacing, data;
    for (const auto& p : packets) {
        size_t n = p.size();
        // One 255 per full 255 bytes, then the remainder: 600 bytes give 255, 255, 90, and a
        // 255-byte packet ends with a 0.
        while (n >= 255) {
            lacing += char(255);
            n -= 255;
        }
        lacing += char(n);
        data += p;
    }
    std::string h = "OggS";
    h += '\0';
    // Flag 2 is set only on the page with sequence 0; the serial is always 1 and the checksum
    // stays zero.
    h += char(sequence == 0 ? 2 : 0);
    h += le64(granule) + le32(1) + le32(sequence) + le32(0);
    h += char(lacing.size());
    return h + lacing + data;
}

std::string vorbisId(uint8_t channels, uint32_t rate, uint32_t nominalBitrate) {
    std::string p = "\x01vorbis";
    p += le32(0);
    p += char(channels);
    p += le32(rate) + le32(0) + le32(nominalBitrate) + le32(0);
    p += char(0xB8);
    p += char(1);
    // 7 + 4 + 1 + 4 * 4 + 1 + 1 bytes, with only the nominal bitrate set among the three bitrate
    // fields.
    return p;  // 30 bytes
}

std::string vorbisComments(std::string_view vendor, const std::vector<std::string>& comments) {
    std::string p = "\x03vorbis";
    p += le32(uint32_t(vendor.size())) + std::string(vendor);
    p += le32(uint32_t(comments.size()));
    for (const auto& c : comments) p += le32(uint32_t(c.size())) + c;
    p += char(1);
    return p;
}

namespace {

const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kFilePropsGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kStreamPropsGuid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                      0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAudioGuid[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const uint8_t kVideoGuid[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const uint8_t kContentGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kExtContentGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                     0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const uint8_t kCodecListGuid[16] = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                    0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};

std::string guidBytes(const uint8_t (&g)[16]) {
    return std::string(g, g + 16);
}

}  // namespace

std::string asfObject(const uint8_t (&guid)[16], std::string_view body) {
    // The size counts the 24-byte GUID and size prefix as well as the body.
    return guidBytes(guid) + le64(24 + body.size()) + std::string(body);
}

std::string asfHeader(const std::vector<std::string>& objects) {
    std::string body = le32(uint32_t(objects.size())) + "\x01\x02";
    for (const auto& o : objects) body += o;
    return asfObject(kHeaderGuid, body);
}

std::string asfFileProperties(uint64_t sendDuration100ns, uint32_t flags, uint32_t maxBitrate) {
    std::string b(16, '\0');                                  // file id (24..39)
    b += le64(0) + le64(0) + le64(0);                         // size, date, packets (40..63)
    b += le64(0) + le64(sendDuration100ns) + le64(0);         // play, send, preroll (64..87)
    b += le32(flags) + le32(0) + le32(0) + le32(maxBitrate);  // 88..103
    return asfObject(kFilePropsGuid, b);
}

std::string asfAudioStream(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSec,
                           uint16_t bits) {
    std::string b = guidBytes(kAudioGuid) + std::string(16, '\0');  // type, error correction
    // The 18 is the length of the block on the next line (2+2+4+4+2+2+2), whose block align is
    // fixed at 4.
    b += le64(0) + le32(18) + le32(0) + le16(1) + le32(0);          // 56..77
    b += le16(tag) + le16(channels) + le32(rate) + le32(bytesPerSec) + le16(4) + le16(bits) +
         le16(0);
    return asfObject(kStreamPropsGuid, b);
}

std::string asfVideoStream(uint32_t width, uint32_t height, std::string_view fourcc) {
    std::string b = guidBytes(kVideoGuid) + std::string(16, '\0');
    // 51 is the 11 bytes of width, height, flag byte and length field plus the 40-byte block after
    // them; that block is 40 bytes only when fourcc has exactly 4 characters.
    b += le64(0) + le32(51) + le32(0) + le16(2) + le32(0);  // 56..77
    b += le32(width) + le32(height) + char(2) + le16(40);   // 78..88
    b += le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + std::string(fourcc);
    b += std::string(20, '\0');
    return asfObject(kStreamPropsGuid, b);
}

std::string asfContentDescription(std::u16string_view title, std::u16string_view author) {
    // Lengths are in bytes including the 2-byte terminator, so u"Hi" gives 6; the last three
    // length fields are zero with no data.
    std::string t = utf16le(title, false) + std::string(2, '\0');
    std::string a = utf16le(author, false) + std::string(2, '\0');
    std::string b =
        le16(uint16_t(t.size())) + le16(uint16_t(a.size())) + le16(0) + le16(0) + le16(0) + t + a;
    return asfObject(kContentGuid, b);
}

std::string asfExtendedDescriptor(std::u16string_view name, uint16_t type, std::string_view value) {
    std::string n = utf16le(name, false) + std::string(2, '\0');
    // The name length is in bytes with its terminator; the value is written raw, so the caller
    // encodes it to match `type`.
    return le16(uint16_t(n.size())) + n + le16(type) + le16(uint16_t(value.size())) +
           std::string(value);
}

std::string asfExtendedContent(const std::vector<std::string>& descriptors) {
    std::string b = le16(uint16_t(descriptors.size()));
    for (const auto& d : descriptors) b += d;
    return asfObject(kExtContentGuid, b);
}

std::string asfCodecList(const std::vector<std::pair<uint16_t, std::u16string>>& codecs) {
    std::string b(16, '\0');
    b += le32(uint32_t(codecs.size()));
    for (const auto& [type, name] : codecs) {
        std::string n = utf16le(name, false) + std::string(2, '\0');
        // Here the name length counts 16-bit units, terminator included, and both trailing fields
        // are empty.
        b += le16(type) + le16(uint16_t(n.size() / 2)) + n + le16(0) + le16(0);
    }
    return asfObject(kCodecListGuid, b);
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path() / "velloran-media-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why base is a writable string.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
    std::filesystem::create_directories(path_ + "/root");
    // The variable is overwritten, so the most recently built TempDir decides the root.
    setenv("VELLORAN_PLATFORM_ROOT", (path_ + "/root").c_str(), 1);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Removal errors go into ec, so the destructor never throws.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    std::string p = file(name);
    // Binary mode and truncation keep exactly `bytes`; the stream closes at the end of the
    // statement.
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace velloran::media::test
