// Rewriting the ID3v2 tag of an MP3 file.
//
// The new file is streamed beside the old one (tag, kept frames, audio) and
// renamed over it: a failure or a crash at any step leaves the original as
// it was, and memory stays bounded by the copy buffer whatever the sizes.
#include "media/audio/id3_writer.h"

#include "media/byte_reader.h"
#include "media/media_file.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

#include <cstdio>
#include <new>
#include <vector>

namespace velloran::media {

namespace {

constexpr size_t kCopyChunk = 64 * 1024;
constexpr size_t kHeadSize = 14;
constexpr int kMaxKeptFrames = 10000;

struct Range {
    uint64_t pos;
    uint64_t length;
};

// What the new file is made of: a tag header (and extended header) taken
// from the old tag or made fresh, old frames kept as they are, the managed
// frames, maybe a footer, then the old file from `audioFrom` on.
struct Plan {
    bool fresh = true;
    uint8_t version = 3;
    std::string header;  // 10 bytes, size filled in at the end
    std::string extended;
    std::vector<Range> kept;
    bool footer = false;
    uint64_t audioFrom = 0;
};

void putSize(std::string& out, size_t at, uint64_t size, bool synchsafe) {
    uint32_t v = uint32_t(size);
    if (synchsafe) {
        v = ((v & 0x0FE00000u) << 3) | ((v & 0x001FC000u) << 2) | ((v & 0x3F80u) << 1) |
            (v & 0x7Fu);
    }
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16);
    out[at + 2] = char(v >> 8);
    out[at + 3] = char(v);
}

// Latin-1 text is read without control characters, so text holding any is
// written as UTF-16 too.
bool fitsLatin1(std::string_view utf8) {
    for (char32_t c : platform::utf8ToUtf16(utf8)) {
        if (c > 0xFF || c < 0x20) return false;
    }
    return true;
}

// The text as stored: Latin-1 when it can hold it (encoding 0), else UTF-16
// with a byte-order mark (encoding 1, known to every ID3v2.3 and 2.4 reader),
// so that the text reads back exactly.
struct EncodedText {
    uint8_t encoding;
    std::string bytes;
};
EncodedText encodeText(std::string_view utf8) {
    std::u16string units = platform::utf8ToUtf16(utf8);
    EncodedText out;
    if (fitsLatin1(utf8)) {
        out.encoding = 0;
        for (char16_t c : units) out.bytes.push_back(char(c));
    } else {
        out.encoding = 1;
        out.bytes = "\xFF\xFE";
        for (char16_t c : units) {
            out.bytes.push_back(char(c & 0xFF));
            out.bytes.push_back(char(c >> 8));
        }
    }
    return out;
}

// Plans the rewrite from the old file's bytes. Reads frame headers only.
bool plan(MediaFile& in, uint64_t size, const MediaInfo& info, Plan& p) {
    uint8_t headBytes[kHeadSize];
    size_t got = in.readAt(0, headBytes, sizeof headBytes);
    if (got < std::min<uint64_t>(size, kHeadSize)) return false;
    ByteReader head(headBytes, got);
    p = Plan();
    if (size <= 13) return true;  // too short for any tag: a fresh one
    if (head.matches(0, "TAG")) {
        p.audioFrom = size >= 128 ? 128 : 0;
        return true;
    }
    if (!head.matches(0, "ID3")) return true;

    uint8_t version = 0, flags = 0;
    uint32_t tagSize = 0;
    head.u8(3, version);
    head.u8(5, flags);
    head.synchsafe32(6, tagSize);
    const bool hasFooter = flags & 0x10;
    const uint64_t oldEnd = uint64_t(tagSize) + 10 + (hasFooter ? 10 : 0);
    if (oldEnd > size) return true;  // a tag longer than the file: keep every byte
    p.audioFrom = oldEnd;
    if (version != 3 && version != 4) return true;  // 2.2: dropped for a fresh 2.3 tag

    Plan keep = p;
    keep.fresh = false;
    keep.version = version;
    keep.header.assign(reinterpret_cast<const char*>(headBytes), 10);
    keep.footer = hasFooter;
    uint64_t pos = 10;
    if (flags & 0x40) {
        uint8_t lengthBytes[4];
        if (in.readAt(10, lengthBytes, 4) < 4) return true;
        ByteReader r(lengthBytes, 4);
        uint32_t length = 0;
        uint64_t extLength;
        if (version == 3) {
            r.u32be(0, length);
            extLength = uint64_t(length) + 4;
        } else {
            r.synchsafe32(0, length);
            extLength = length;
        }
        if (extLength < 4 || extLength > tagSize || extLength > kCopyChunk) return true;
        keep.extended.resize(size_t(extLength));
        if (in.readAt(10, keep.extended.data(), size_t(extLength)) < extLength) return true;
        // The padding is gone from the new tag.
        if (version == 3 && extLength >= 10) keep.extended.replace(6, 4, 4, '\0');
        pos += extLength;
    }
    const uint64_t framesEnd = 10 + uint64_t(tagSize);
    int frames = 0;
    while (pos < framesEnd) {
        uint8_t fh[10];
        if (framesEnd - pos < 10 || in.readAt(pos, fh, 10) < 10) {
            if (framesEnd - pos < 10) break;  // the tail of the padding
            return true;
        }
        if (fh[0] == 0) break;  // padding
        ByteReader r(fh, 10);
        uint32_t frameSize = 0;
        if (version == 4)
            r.synchsafe32(4, frameSize);
        else
            r.u32be(4, frameSize);
        // A frame that claims more than the tag holds: the old frames cannot
        // be trusted, so a fresh tag replaces them.
        if (framesEnd - pos - 10 < frameSize) return true;
        if (++frames > kMaxKeptFrames) return true;
        std::string_view id(reinterpret_cast<const char*>(fh), 4);
        // Only the frames being written are replaced; a field the record
        // leaves null keeps the file's own frame as it is.
        bool managed = (id == "TCON" && info.genre) || (id == "TALB" && info.album) ||
                       (id == "TPE1" && info.artist) || (id == "TIT2" && info.title) ||
                       (id == "COMM" && info.comment) || (id == "TYER" && info.year);
        if (!managed) keep.kept.push_back({pos, 10 + uint64_t(frameSize)});
        pos += 10 + uint64_t(frameSize);
    }
    p = std::move(keep);
    return true;
}

bool copyRange(MediaFile& in, platform::AtomicFileWriter& out, uint64_t pos, uint64_t length,
               std::vector<char>& buffer) {
    while (length > 0) {
        size_t want = size_t(std::min<uint64_t>(length, buffer.size()));
        size_t got = in.readAt(pos, buffer.data(), want);
        if (got < want) return false;
        if (!out.write(std::string_view(buffer.data(), got))) return false;
        pos += got;
        length -= got;
    }
    return true;
}

}  // namespace

uint64_t WriteId3v2Frames(std::string& out, uint64_t offset, const MediaInfo* info, int version) {
    if (!info) return offset;
    struct Managed {
        const char* id;
        const MediaText* value;
        bool comment;
    };
    const Managed frames[] = {
        {"TCON", &info->genre, false},  {"TALB", &info->album, false},
        {"TPE1", &info->artist, false}, {"TIT2", &info->title, false},
        {"COMM", &info->comment, true}, {"TYER", &info->year, false},
    };
    for (const Managed& f : frames) {
        if (!*f.value) continue;
        EncodedText text = encodeText(**f.value);
        std::string frame(10, '\0');
        frame.replace(0, 4, f.id);
        frame.push_back(char(text.encoding));
        if (f.comment) {
            frame.append(3, '\0');                           // language
            frame.append(text.encoding == 1 ? 2 : 1, '\0');  // empty description
        }
        frame += text.bytes;
        putSize(frame, 4, frame.size() - 10, version == 4);
        out += frame;
        offset += frame.size();
    }
    return offset;
}

int WriteId3v2Tag(const MediaInfo* info, const std::string& path, const TagWriteFault& fault) {
    auto failsAt = [&](TagWriteStep step) { return fault && fault(step); };
    if (!info) return -1;
    try {
        MediaFile in;
        if (failsAt(TagWriteStep::OpenSource) || !in.open(path)) return -1;
        // The file is replaced, not written in place: a file the user may
        // not write to must stay as it is all the same.
        if (std::FILE* writable = std::fopen(path.c_str(), "r+b"))
            std::fclose(writable);
        else
            return -1;
        uint64_t size = 0;
        if (!in.size(size)) return -2;
        Plan p;
        if (failsAt(TagWriteStep::ReadHead) || !plan(in, size, *info, p)) return -1;

        std::string tag;
        if (p.fresh) {
            tag.assign("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
        } else {
            tag = p.header + p.extended;
        }
        uint64_t keptBytes = 0;
        for (const Range& r : p.kept) keptBytes += r.length;
        std::string managed;
        uint64_t end = WriteId3v2Frames(managed, tag.size() + keptBytes, info, p.version);
        putSize(tag, 6, end - 10, true);

        platform::AtomicFileWriter out(path);
        if (failsAt(TagWriteStep::CreateTemp) || !out.ok()) return -2;
        std::vector<char> buffer(kCopyChunk);
        if (failsAt(TagWriteStep::WriteTag) || !out.write(tag)) return -2;
        for (const Range& r : p.kept) {
            if (!copyRange(in, out, r.pos, r.length, buffer)) return -2;
        }
        if (!out.write(managed)) return -2;
        if (p.footer) {
            std::string footer("3DI\x04\x00\x00\x00\x00\x00\x00", 10);
            footer[3] = char(p.version);
            footer[5] = p.header[5];
            putSize(footer, 6, end - 10, true);
            if (!out.write(footer)) return -2;
        }
        if (failsAt(TagWriteStep::CopyAudio) ||
            !copyRange(in, out, p.audioFrom, size - p.audioFrom, buffer))
            return -2;
        in.close();
        if (failsAt(TagWriteStep::Commit) || !out.commit()) return -2;
        return 0;
    } catch (...) {
        return 2;  // out of memory; the original is untouched
    }
}

}  // namespace velloran::media
