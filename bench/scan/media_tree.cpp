// The benchmark tree: a deterministic library of small but well-formed media
// files (MP3 with varied ID3 tags, WMA, JPEG, PNG, MPEG, AVI, MP4, WAV, Ogg),
// playlists, hidden folders and files that are not media.
#include "media_tree.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

namespace fs = std::filesystem;

namespace {

// A small linear congruential generator: the same tree on every machine.
struct Random {
    // The seed set in generateTree fixes every value drawn. Each file generator takes its draws in
    // a set order, so adding or moving a draw changes every file generated after it.
    uint64_t state;
    // A 64-bit linear congruential step. The result is the state's top 31 bits, since the low bits
    // of such a generator repeat with short periods.
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives a value from 0 to n-1. n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Little-endian appends: le32(s, 0x01020304) adds the bytes 04 03 02 01. le32 and le64 are built
// from le16 and le32, low half first.
void le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& s, uint32_t v) {
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}
void le64(std::string& s, uint64_t v) {
    le32(s, static_cast<uint32_t>(v));
    le32(s, static_cast<uint32_t>(v >> 32));
}
// The big-endian counterpart: the most significant byte is written first.
void be32(std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 24);
    s += static_cast<char>((v >> 16) & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

const char* const kGenres[] = {"Rock",      "(17)",     "Jazz", "(13)Pop",
                               "Classical", "Trip-Hop", "(0)",  "Electronic"};
const char* const kWords[] = {"Blue",  "Night",  "River",  "Echo",   "Stone",  "Light",
                              "Paper", "Garden", "Motion", "Winter", "Signal", "Harbour"};

// Picks n words from the twelve in kWords, joined by single spaces. n of 0 gives an empty string.
std::string words(Random& r, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += kWords[r.below(12)];
    }
    return out;
}

// The ID3v2.3 frame header is the four-letter id, a big-endian body size and two zero flag bytes.
// The body is an encoding byte, 1 for UTF-16 with a byte order mark or 0 otherwise, followed by
// the text. id3Frame("TRCK", "7", false) gives 12 bytes: the id, the size 2, the two flags, then 0
// and '7'.
std::string id3Frame(const char* id, const std::string& text, bool utf16) {
    std::string body;
    if (utf16) {
        body += '\x01';
        body += "\xFF\xFE";
        // Each character is followed by a zero byte. This forms UTF-16 only for ASCII text, which
        // is all that words() produces.
        for (char c : text) {
            body += c;
            body += '\0';
        }
    } else {
        body += '\0';
        body += text;
    }
    std::string f = id;
    be32(f, static_cast<uint32_t>(body.size()));
    f += std::string(2, '\0');
    return f + body;
}

// style 0 gives no ID3v2 tag. Style 1 writes the title, artist and album as UTF-16. Styles 6 to 9
// add a year frame, and styles 2 and 7 also get an ID3v1 tag at the end.
std::string mp3(Random& r, const std::string& title, const std::string& artist,
                const std::string& album, int track) {
    std::string out;
    uint32_t style = r.below(10);
    if (style != 0) {  // one in ten has no ID3v2 tag
        bool utf16 = style == 1;
        std::string frames;
        frames += id3Frame("TIT2", title, utf16);
        frames += id3Frame("TPE1", artist, utf16);
        frames += id3Frame("TALB", album, utf16);
        // Genre and track are always written single-byte, whatever the style.
        frames += id3Frame("TCON", kGenres[r.below(8)], false);
        frames += id3Frame("TRCK", std::to_string(track), false);
        if (style > 5) frames += id3Frame("TYER", std::to_string(1970 + r.below(50)), false);
        // The padding counts toward the tag size written below, from 0 to 511 zero bytes.
        frames += std::string(r.below(512), '\0');  // padding
        uint32_t n = static_cast<uint32_t>(frames.size());
        out = "ID3";
        out += '\x03';
        out += '\0';
        out += '\0';
        // The tag size is written as four 7-bit bytes with the top bit clear, as ID3v2 requires. A
        // size of 300 becomes 0, 0, 2, 44.
        out += static_cast<char>((n >> 21) & 0x7F);
        out += static_cast<char>((n >> 14) & 0x7F);
        out += static_cast<char>((n >> 7) & 0x7F);
        out += static_cast<char>(n & 0x7F);
        out += frames;
    }
    // Two to five fixed-size frames follow, each starting with the same four header bytes and
    // otherwise zero.
    int frames = 2 + static_cast<int>(r.below(4));
    for (int i = 0; i < frames; ++i) {
        std::string f(417, '\0');
        f[0] = '\xFF';
        f[1] = '\xFB';
        f[2] = '\x90';
        f[3] = '\x44';
        out += f;
    }
    if (style == 2 || style == 7) {  // an ID3v1 tag at the end
        // "TAG" plus 30+30+30+4+30 bytes of fields plus one genre byte makes a 128-byte tag.
        // Longer text is cut and shorter text is padded with zero bytes.
        std::string v1 = "TAG";
        auto field = [&v1](const std::string& s, size_t n) {
            v1 += s.substr(0, n) + std::string(n - std::min(n, s.size()), '\0');
        };
        field(title, 30);
        field(artist, 30);
        field(album, 30);
        field("1999", 4);
        field("", 30);
        v1 += static_cast<char>(r.below(80));
        out += v1;
    }
    return out;
}

std::string guid(const char* bytes) {
    return std::string(bytes, 16);
}

// Builds a header object that contains a description object and a stream object, each sized from
// its own parts, then adds 1024 to 3071 zero bytes after the header.
std::string wma(Random& r, const std::string& title, const std::string& artist) {
    // Every character is followed by a zero byte, and two more zero bytes end the string.
    auto utf16 = [](const std::string& s) {
        std::string o;
        for (char c : s) {
            o += c;
            o += '\0';
        }
        return o + std::string(2, '\0');
    };
    std::string t = utf16(title), a = utf16(artist);
    std::string desc = guid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C");
    // 24 is the 16-byte GUID plus the 8-byte size, and 10 is the five 16-bit lengths that follow,
    // before the two strings.
    le64(desc, 24 + 10 + t.size() + a.size());
    le16(desc, static_cast<uint32_t>(t.size()));
    le16(desc, static_cast<uint32_t>(a.size()));
    le16(desc, 0);
    le16(desc, 0);
    le16(desc, 0);
    desc += t + a;

    std::string wave;
    le16(wave, 0x0161);
    le16(wave, 2);
    le32(wave, 44100);
    le32(wave, 16000);
    le16(wave, 2973);
    le16(wave, 16);
    le16(wave, 0);
    std::string stream = guid("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65");
    // The sum lists each part appended below: the 24 bytes of GUID and size, two more GUIDs, one
    // 64-bit, two 32-bit, one 16-bit and one 32-bit field, then the 18-byte `wave` block.
    le64(stream, 24 + 16 + 16 + 8 + 4 + 4 + 2 + 4 + wave.size());
    stream += guid("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B");
    stream += guid("\x00\x57\xFB\x20\x55\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B");
    le64(stream, 0);
    le32(stream, static_cast<uint32_t>(wave.size()));
    le32(stream, 0);
    le16(stream, 1);
    le32(stream, 0);
    stream += wave;

    std::string header = guid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C");
    // 30 is the 16-byte GUID, the 8-byte size, the 32-bit value and the two single bytes that
    // follow, before the two objects.
    le64(header, 30 + desc.size() + stream.size());
    le32(header, 2);
    header += '\x01';
    header += '\x02';
    header += desc + stream;
    return header + std::string(1024 + r.below(2048), '\0');
}

std::string jpeg(Random& r) {
    std::string out("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    out += std::string(
        "\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    // The segment's two length bytes count themselves, hence n+2. With n from 512 to 3511, that is
    // at most 3513, which fits in two bytes.
    uint32_t n = 512 + r.below(3000);
    out += "\xFF\xFE";
    out += static_cast<char>((n + 2) >> 8);
    out += static_cast<char>((n + 2) & 0xFF);
    // Lowercase letters only, so no 0xFF byte appears before the closing two bytes.
    for (uint32_t i = 0; i < n; ++i) out += static_cast<char>('a' + r.below(26));
    return out + "\xFF\xD9";
}

// The length field counts only the data. The CRC from zlib's crc32, starting from 0, covers the
// type and the data. An empty chunk such as IEND is 12 bytes.
std::string pngChunk(const char* type, const std::string& data) {
    std::string c;
    be32(c, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    c += body;
    be32(c, static_cast<uint32_t>(crc));
    return c;
}

std::string png(Random& r) {
    // Width and height are each from 8 to 31.
    uint32_t w = 8 + r.below(24), h = 8 + r.below(24);
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string raw;
    // Each row is one leading zero byte followed by w*3 random bytes.
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < w * 3; ++x) raw += static_cast<char>(r.below(256));
    }
    // compressBound gives the largest size compress can need. compress then writes the real length
    // back into `size`, and the string is cut to that length.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", packed) +
           pngChunk("IEND", "");
}

std::string mpeg(Random& r) {
    // An MPEG-2 pack header, a sequence header (720x480, 16:9, 29.97) and its
    // extension, then padding packets.
    std::string out("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8", 14);
    out += std::string("\x00\x00\x01\xB3\x2D\x01\xE0\x34\xFF\xFF\xE0\x18", 12);
    out += std::string("\x00\x00\x01\xB5\x14\x8A\x00\x01\x00\x00", 10);
    // n is from 2048 to 6143, so it fits in the two big-endian length bytes that follow.
    uint32_t n = 2048 + r.below(4096);
    out += std::string("\x00\x00\x01\xBE", 4);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
    out += std::string(n, '\xFF');
    return out + std::string("\x00\x00\x01\xB9", 4);
}

// The size field counts the four-byte form tag plus the body: a 100-byte body is recorded as 104.
std::string riff(const char* form, const std::string& body) {
    std::string out = "RIFF";
    le32(out, static_cast<uint32_t>(4 + body.size()));
    return out + form + body;
}

std::string avi(Random& r) {
    std::string avih = "avih";
    // 56 is the fourteen 32-bit values appended after it.
    le32(avih, 56);
    le32(avih, 33366);  // microseconds per frame
    for (int i = 0; i < 3; ++i) le32(avih, 0);
    le32(avih, 30 + r.below(300));  // frames
    le32(avih, 0);
    le32(avih, 1);
    le32(avih, 0);
    le32(avih, 320);
    le32(avih, 240);
    for (int i = 0; i < 4; ++i) le32(avih, 0);
    std::string hdrl = "LIST";
    // avih is 8 bytes of tag and size plus its 56, so this list records 4 + 64 = 68.
    le32(hdrl, static_cast<uint32_t>(4 + avih.size()));
    hdrl += "hdrl" + avih;
    std::string movi = "LIST";
    // From 1024 to 5119 zero bytes of content. The recorded size adds 4 for the "movi" tag.
    uint32_t n = 1024 + r.below(4096);
    le32(movi, 4 + n);
    movi += "movi" + std::string(n, '\0');
    return riff("AVI ", hdrl + movi);
}

std::string mp4(Random& r) {
    std::string out;
    // 24 is the 4-byte size, "ftypisom" (8 bytes), the 4-byte value and "isomiso2" (8 bytes).
    be32(out, 24);
    out += "ftypisom";
    be32(out, 0x200);
    out += "isomiso2";
    uint32_t n = 1024 + r.below(4096);
    be32(out, 8 + n);
    out += "free" + std::string(n, '\0');
    return out;
}

std::string wav(Random& r) {
    std::string fmt = "fmt ";
    // 16 is the two 16-bit, two 32-bit and two 16-bit fields that follow.
    le32(fmt, 16);
    le16(fmt, 1);
    le16(fmt, 2);
    le32(fmt, 44100);
    le32(fmt, 176400);
    le16(fmt, 4);
    le16(fmt, 16);
    // Always a multiple of 4, from 1024 to 5116 bytes.
    uint32_t n = 4 * (256 + r.below(1024));
    std::string data = "data";
    le32(data, n);
    data += std::string(n, '\0');
    return riff("WAVE", fmt + data);
}

std::string ogg(Random& r) {
    std::string packet = "\x01vorbis";
    le32(packet, 0);
    packet += '\x02';
    le32(packet, 44100);
    le32(packet, 0);
    le32(packet, 128000);
    le32(packet, 0);
    packet += '\xB8';
    packet += '\x01';
    std::string page = "OggS";
    page += '\0';
    page += '\x02';
    le64(page, 0);
    le32(page, 0x1234);
    le32(page, 0);
    le32(page, 0);  // checksum left 0: the catalogue never reads it
    page += '\x01';
    // One lacing byte holds the whole packet. The packet is 30 bytes, so it stays below the
    // one-byte limit of 255.
    page += static_cast<char>(packet.size());
    return page + packet + std::string(1024 + r.below(2048), '\0');
}

// Every call counts as one file in `stats`, the non-media files included, along with its byte
// count.
void write(const fs::path& path, const std::string& bytes, TreeStats& stats) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++stats.files;
    stats.bytes += bytes.size();
}

}  // namespace

// Each album writes 100 files: 40 MP3, 25 from the five-way loop, 15 scans, 6 clips, 2 AVI, 2
// playlists and 10 other files. 200 albums therefore make 20,000 files. stats.folders goes up once
// per album, not once for each of the four folders it creates.
TreeStats generateTree(const std::string& root, int albums) {
    TreeStats stats;
    Random r{20261212};
    fs::create_directories(root);
    for (int a = 0; a < albums; ++a) {
        // Five consecutive albums share one artist folder: album 7 goes in "Artist1" as "Album 2
        // …", with two words and then 7.
        std::string artist = "Artist " + std::to_string(a / 5) + " " + words(r, 1);
        std::string album = words(r, 2) + " " + std::to_string(a);
        fs::path dir = fs::path(root) / ("Artist" + std::to_string(a / 5)) /
                       ("Album " + std::to_string(a % 5) + " " + album);
        fs::create_directories(dir / "Scans");
        fs::create_directories(dir / "Video");
        fs::create_directories(dir / ".cache");
        ++stats.folders;
        for (int t = 1; t <= 40; ++t) {
            std::string title = words(r, 1 + static_cast<int>(r.below(3)));
            char name[160];
            // About one name in eight gets an upper-case extension.
            std::snprintf(name, sizeof name, "%02d - %s.%s", t, title.c_str(),
                          r.below(8) == 0 ? "MP3" : "mp3");
            write(dir / name, mp3(r, title, artist, album, t), stats);
        }
        for (int t = 1; t <= 5; ++t) {
            write(dir / ("bonus " + std::to_string(t) + ".wma"), wma(r, words(r, 2), artist),
                  stats);
            write(dir / ("live " + std::to_string(t) + ".wav"), wav(r), stats);
            write(dir / ("demo " + std::to_string(t) + ".ogg"), ogg(r), stats);
            write(dir / "Scans" / ("page" + std::to_string(t) + ".png"), png(r), stats);
            // The thumbnails go into the hidden ".cache" folder beside the album.
            write(dir / ".cache" / ("thumb" + std::to_string(t) + ".jpg"), jpeg(r), stats);
        }
        for (int t = 1; t <= 15; ++t) {
            // Scans 4, 8 and 12 get ".JPEG", and the others get ".jpg".
            write(dir / "Scans" / ("scan" + std::to_string(t) + (t % 4 ? ".jpg" : ".JPEG")),
                  jpeg(r), stats);
        }
        for (int t = 1; t <= 3; ++t) {
            write(dir / "Video" / ("clip" + std::to_string(t) + ".mpg"), mpeg(r), stats);
            write(dir / "Video" / ("clip" + std::to_string(t) + ".mp4"), mp4(r), stats);
        }
        for (int t = 1; t <= 2; ++t) {
            write(dir / "Video" / ("making of " + std::to_string(t) + ".avi"), avi(r), stats);
        }
        write(dir / "album.m3u", "#EXTM3U\n01 - a.mp3\n02 - b.mp3\n", stats);
        write(dir / "album.pls", "[playlist]\nFile1=01 - a.mp3\nNumberOfEntries=1\n", stats);
        // Ten files that are not media, each with eight random words, so they still consume draws
        // from the generator.
        for (const char* other :
             {"notes.txt", "album.nfo", "album.cue", "rip.log", "cover.db", "lyrics.txt",
              "info.xml", "checksums.md5", "readme", "Thumbs.db"}) {
            write(dir / other, "not media: " + words(r, 8) + "\n", stats);
        }
    }
    return stats;
}

}  // namespace bench
