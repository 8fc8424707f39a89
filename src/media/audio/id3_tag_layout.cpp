/*
 * Reads the head of an MP3 file into the TagLayout the tag writer works from: a leading ID3v1
 * block, or an ID3v2 header followed by an optional extended header and its frames. For each frame
 * it records where the frame lies, which managed field it holds and, for comments, whether the
 * frame must be kept. readTagLayout checks the header, footer and size against the file, and
 * restores an unsynchronised 2.2/2.3 tag into memory first. It then calls readExtendedHeader and
 * walkFrames; both read through readTagBytes, so positions index either the restored copy or the
 * file. Anything not fully accounted for ends with a result and a reason, never a partial layout;
 * on success the tag is parsed again to fill current.
 */
#include "media/audio/id3_tag_layout.h"

#include "media/audio/id3.h"
#include "media/audio/id3_frames.h"
#include "media/byte_reader.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <new>

namespace velloran::media::id3 {

namespace {

// Caps on what the file controls.
constexpr int kMaxFrames = 10000;
// An unsynchronised 2.2/2.3 tag is restored in memory to be walked.
constexpr uint64_t kMaxRestoredTag = 64ull << 20;
// How much of a comment frame is read to find the end of its description.
constexpr size_t kCommentHead = 64 * 1024;

// Formats into a 256-byte stack buffer; a longer message is cut to 255 characters, because
// snprintf always terminates within the buffer.
std::string format(const char* fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// Frame ids hold only capital letters and digits. Any other byte where an id should start means
// the walk has left the frames, and walkFrames reports the tag as damaged.
bool validIdChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Compares the id with frameId of each field in kFieldOrder for this version. Unmanaged ids give
// nullopt, and composeTag always keeps those frames.
std::optional<Field> fieldOf(std::string_view id, int version) {
    for (Field f : kFieldOrder) {
        if (id == frameId(f, version)) return f;
    }
    // A year frame of the other version that a program left in the tag
    // would go on showing the old year beside the new one.
    if ((version == 4 && id == "TYER") || (version == 3 && id == "TDRC")) return Field::Year;
    return std::nullopt;
}

// Accepts only ASCII letters. An empty string passes, but inspectComment always hands it exactly
// three bytes.
bool allLetters(std::string_view s) {
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Sets keepAlways and language of a comment frame from its first bytes.
void inspectComment(const TagLayout& layout, MediaFile& in, const std::string& header,
                    uint64_t bodyPos, uint64_t bodySize, OldFrame& frame) {
    // A 2.2 frame header is six bytes and has no flags. In 2.3 and 2.4 the format flags are the
    // second flag byte, at index 9.
    const uint8_t formatFlags = layout.version == 2 ? 0 : uint8_t(header[9]);
    // skip counts the body bytes that come before the comment itself: a group id byte, and in 2.4
    // a four-byte data length.
    size_t skip = 0;
    bool unsync = false;
    if (layout.version == 3) {
        if (formatFlags & 0xC0) {  // compressed or encrypted: unreadable
            frame.keepAlways = true;
            return;
        }
        if (formatFlags & 0x20) skip += 1;  // group id
    } else if (layout.version == 4) {
        // In 2.4 the compression and encryption bits are 0x08 and 0x04. Either one makes the
        // comment unreadable, so the frame is kept.
        if (formatFlags & 0x0C) {
            frame.keepAlways = true;
            return;
        }
        if (formatFlags & 0x40) skip += 1;  // group id
        if (formatFlags & 0x01) skip += 4;  // data length indicator
        // In 2.4, unsynchronisation applies frame by frame. Either the tag-wide flag or the
        // frame's own 0x02 bit means the body must be restored before it is read.
        unsync = layout.unsynchronisedV4 || (formatFlags & 0x02);
    }
    std::string body;
    // Only the head of a large frame is read: a 200000-byte body reads 65536 bytes, while a
    // 100-byte body is read whole.
    const size_t want = size_t(std::min<uint64_t>(bodySize, kCommentHead));
    // A failed read, or a body shorter than its prefix bytes, makes the frame unreadable, so it is
    // kept whatever the write does.
    if (!readTagBytes(layout, in, bodyPos, want, body) || body.size() < skip) {
        frame.keepAlways = true;
        return;
    }
    body.erase(0, skip);
    if (unsync) body = resynchronised(body);
    // keepAlways stays false here, so such a frame counts as the comment and is replaced when the
    // comment is rewritten.
    if (body.size() < 4) return;  // nothing but perhaps an encoding: the comment slot
    const uint8_t encoding = uint8_t(body[0]);
    // Encodings 0 to 3 are the only ones ID3v2 defines; a higher byte means the text cannot be
    // decoded.
    if (encoding > 3) {
        frame.keepAlways = true;
        return;
    }
    // The three bytes after the encoding are the language. Anything but letters leaves language
    // empty, and composeTag then does not reuse it.
    const std::string_view language = std::string_view(body).substr(1, 3);
    if (allLetters(language)) frame.language = language;
    std::string_view rest = std::string_view(body).substr(4);
    size_t end = std::string_view::npos;
    // UTF-16 text (encodings 1 and 2) ends with two zero bytes at an even offset. Stepping by two
    // keeps a zero byte inside one character from pairing with the next; for example, bytes
    // 'A',0,0,0 end at offset 2.
    if (encoding == 1 || encoding == 2) {
        for (size_t i = 0; i + 1 < rest.size(); i += 2) {
            if (rest[i] == 0 && rest[i + 1] == 0) {
                end = i;
                break;
            }
        }
    } else {
        // Latin-1 and UTF-8 text (encodings 0 and 3) ends at the first zero byte.
        end = rest.find('\0');
    }
    // When want equals bodySize the whole body was seen, so keepAlways becomes false. A 70000-byte
    // body with no terminator in its first 65536 bytes gives true.
    if (end == std::string_view::npos) {
        // No end of the description within the head read: a long one (or
        // none at all in a text-only comment that runs to the end).
        frame.keepAlways = want < bodySize;
        return;
    }
    // The description is passed with its encoding byte put back in front. A non-empty description
    // keeps the frame, while an empty one marks the comment slot the writer replaces.
    const std::string description =
        ConvertId3Text(std::string(1, char(encoding)) + std::string(rest.substr(0, end)));
    frame.keepAlways = !description.empty();
}

// Checks the extended header that follows the ten-byte tag header and sets pos to the first frame
// after it. A checksum is dropped together with header flag 0x40; any other extended header is
// copied into layout.extended. It reads through readTagBytes, so for a 2.2/2.3 tag it sees the
// restored bytes.
LayoutResult readExtendedHeader(TagLayout& layout, MediaFile& in, uint64_t bodyEnd, uint64_t& pos,
                                std::string& reason) {
    std::string bytes;
    // bodyEnd counts the ten header bytes and is always at least 10, so bodyEnd - 10 is the body
    // length and cannot wrap. Six bytes is the smallest extended header in either version.
    if (bodyEnd - 10 < 6) {
        reason = "the tag's extended header does not fit in the tag";
        return LayoutResult::Damaged;
    }
    if (!readTagBytes(layout, in, 10, 6, bytes)) return LayoutResult::ReadFailed;
    ByteReader r(bytes);
    uint64_t total = 0;
    if (layout.version == 3) {
        uint32_t size = 0;
        uint16_t flags = 0;
        r.u32be(0, size);
        r.u16be(4, flags);
        // A 2.3 size leaves out its own four size bytes: it is 6 without a CRC and 10 with one.
        if (size != 6 && size != 10) {
            reason = format("the tag's extended header has a size (%" PRIu32
                            ") that ID3v2.3 does not define",
                            size);
            return LayoutResult::Unsupported;
        }
        if (flags & 0x7FFF) {
            reason = format(
                "the tag's extended header sets flags (0x%04X) that ID3v2.3 does not "
                "define",
                unsigned(flags));
            return LayoutResult::Unsupported;
        }
        const bool crc = flags & 0x8000;
        if (crc != (size == 10)) {
            reason = "the tag's extended header does not match its own checksum flag";
            return LayoutResult::Damaged;
        }
        // total adds the size field itself: 4 + 6 = 10, or 4 + 10 = 14 bytes.
        total = 4 + uint64_t(size);
        if (total > bodyEnd - 10) {
            reason = "the tag's extended header does not fit in the tag";
            return LayoutResult::Damaged;
        }
        if (!readTagBytes(layout, in, 10, size_t(total), bytes)) return LayoutResult::ReadFailed;
        if (crc) {
            // The checksum would not match the new frames: the extended
            // header (which holds nothing else) is left out.
            layout.flags &= uint8_t(~0x40);
        } else {
            // Bytes 6 to 9 of a 2.3 extended header hold the padding size.
            bytes.replace(6, 4, 4, '\0');  // the new tag has no padding
            layout.extended = bytes;
        }
    } else {
        // A 2.4 size is synchsafe, so a size byte with its top bit set is invalid.
        for (int i = 0; i < 4; ++i) {
            if (uint8_t(bytes[size_t(i)]) & 0x80) {
                reason = "the tag's extended header has a size that is not synchsafe";
                return LayoutResult::Damaged;
            }
        }
        uint32_t size = 0;
        r.synchsafe32(0, size);
        uint8_t flagBytes = 0, flags = 0;
        r.u8(4, flagBytes);
        r.u8(5, flags);
        // Unlike 2.3, the 2.4 size includes the size bytes themselves. It covers at least the
        // size, the flag count and the flags, six bytes in all.
        if (size < 6 || size > bodyEnd - 10) {
            reason = "the tag's extended header does not fit in the tag";
            return LayoutResult::Damaged;
        }
        // 2.4 defines one flag byte, and within it only bits 0x40, 0x20 and 0x10; any other bit is
        // refused.
        if (flagBytes != 1 || (flags & 0x8F)) {
            reason = "the tag's extended header uses flags that ID3v2.4 does not define";
            return LayoutResult::Unsupported;
        }
        total = size;
        if (!readTagBytes(layout, in, 10, size_t(total), bytes)) return LayoutResult::ReadFailed;
        // Each flag set is followed by its data's length and its data:
        // update 0 bytes, checksum 5, restrictions 1.
        size_t off = 6;
        const struct {
            uint8_t bit;
            uint8_t length;
        } parts[] = {{0x40, 0}, {0x20, 5}, {0x10, 1}};
        // With flags 0x60, bytes 6 and 7 must be 0 and 5, and the header must be exactly 6 + 1 + 6
        // = 13 bytes.
        for (const auto& part : parts) {
            if (!(flags & part.bit)) continue;
            if (off >= bytes.size() || uint8_t(bytes[off]) != part.length) {
                reason = "the tag's extended header does not match its own flags";
                return LayoutResult::Damaged;
            }
            off += 1 + part.length;
        }
        // Bytes left over beyond what the flags account for are refused, so a copied header holds
        // only what its flags describe.
        if (off != bytes.size()) {
            reason = "the tag's extended header does not match its own flags";
            return LayoutResult::Damaged;
        }
        if (flags & 0x20)
            layout.flags &= uint8_t(~0x40);  // a checksum of the old frames: left out
        else
            layout.extended = bytes;
    }
    // Frames begin right after the extended header; a 2.3 header of size 6 puts the first frame at
    // 10 + 10 = 20.
    pos = 10 + total;
    return LayoutResult::Ok;
}

// Appends one OldFrame per frame, holding its position and its full length in tag bytes, until
// bodyEnd or until a zero byte where an id would start, which is padding. Each frame must have a
// valid id and size and fit before bodyEnd, and the count must stay within kMaxFrames.
LayoutResult walkFrames(TagLayout& layout, MediaFile& in, uint64_t pos, uint64_t bodyEnd,
                        std::string& reason) {
    const size_t headerLength = layout.version == 2 ? 6 : 10;
    const size_t idLength = layout.version == 2 ? 3 : 4;
    int count = 0;
    while (pos < bodyEnd) {
        std::string header;
        // Because pos < bodyEnd, want is at least 1 and header[0] always exists. Padding shorter
        // than a full header is therefore still recognised.
        const size_t want = size_t(std::min<uint64_t>(headerLength, bodyEnd - pos));
        if (!readTagBytes(layout, in, pos, want, header)) return LayoutResult::ReadFailed;
        if (header[0] == 0) break;  // padding
        if (header.size() < headerLength) {
            reason = "the tag ends inside a frame header";
            return LayoutResult::Damaged;
        }
        const std::string id = header.substr(0, idLength);
        for (char c : id) {
            if (!validIdChar(c)) {
                reason = format("the tag holds bytes that are not a frame at offset %" PRIu64, pos);
                return LayoutResult::Damaged;
            }
        }
        ByteReader r(header);
        uint32_t size = 0;
        // Frame sizes are three bytes in 2.2, a plain 32-bit number in 2.3, and synchsafe in 2.4.
        if (layout.version == 2) {
            r.u24be(3, size);
        } else if (layout.version == 3) {
            r.u32be(4, size);
        } else {
            for (size_t i = 4; i < 8; ++i) {
                if (uint8_t(header[i]) & 0x80) {
                    reason = format("frame %s has a size that is not synchsafe", id.c_str());
                    return LayoutResult::Damaged;
                }
            }
            r.synchsafe32(4, size);
        }
        // A full header was read, so at least headerLength bytes remain and the subtraction cannot
        // wrap.
        if (size > bodyEnd - pos - headerLength) {
            reason =
                format("frame %s claims %" PRIu32 " bytes but the tag holds only %" PRIu64 " more",
                       id.c_str(), size, bodyEnd - pos - headerLength);
            return LayoutResult::Damaged;
        }
        if (++count > kMaxFrames) {
            reason = format("the tag holds more than %d frames", kMaxFrames);
            return LayoutResult::TooLarge;
        }
        OldFrame frame;
        frame.pos = pos;
        frame.length = headerLength + uint64_t(size);
        frame.field = fieldOf(id, layout.version);
        // Only comment frames are inspected. Frames of the other fields go whenever their field is
        // rewritten.
        if (frame.field == Field::Comment)
            inspectComment(layout, in, header, pos + headerLength, size, frame);
        layout.frames.push_back(std::move(frame));
        // A 2.3 frame of size 20 at offset 30 moves pos to 60.
        pos += headerLength + uint64_t(size);
    }
    return LayoutResult::Ok;
}

}  // namespace

// Reads from the restored copy when there is one, failing without reading if the range runs past
// its end. Otherwise it reads the file and succeeds only if all n bytes arrive; for example, a
// 100-byte copy fails at pos 98 with n 4.
bool readTagBytes(const TagLayout& layout, MediaFile& in, uint64_t pos, size_t n,
                  std::string& out) {
    if (layout.memory) {
        // The bound is checked in two steps so that pos + n cannot overflow.
        if (pos > layout.memory->size() || layout.memory->size() - pos < n) return false;
        out.assign(*layout.memory, size_t(pos), n);
        return true;
    }
    out.resize(n);
    return in.readAt(pos, out.data(), n) == n;
}

// Resets L, then looks at the first bytes. A leading "TAG" block is read as ID3v1. No tag leaves
// an empty layout with the audio starting at 0. An ID3v2 tag must pass every check before its
// frames are walked. A bad_alloc anywhere inside becomes OutOfMemory.
LayoutResult readTagLayout(MediaFile& in, uint64_t size, TagLayout& L, std::string& reason) {
    try {
        L = TagLayout();
        InitMediaInfo(&L.current);
        uint8_t head[10] = {};
        const size_t got = in.readAt(0, head, sizeof head);
        // A short read counts as failure only if it returned less than the file holds; a 6-byte
        // file needs just 6 bytes.
        if (got < std::min<uint64_t>(size, sizeof head)) return LayoutResult::ReadFailed;
        if (size <= 13) return LayoutResult::Ok;  // too short for any tag
        ByteReader h(head, got);
        if (h.matches(0, "TAG")) {
            L.kind = TagLayout::Kind::LeadingId3v1;
            // A leading TAG block shorter than 128 bytes is still marked LeadingId3v1, but its
            // values stay unread and audioFrom stays 0.
            if (size >= 128) {
                uint8_t block[128];
                if (in.readAt(0, block, sizeof block) < sizeof block)
                    return LayoutResult::ReadFailed;
                readId3v1(&L.current, ByteReader(block, sizeof block));
                L.audioFrom = 128;
            }
            return LayoutResult::Ok;
        }
        if (!h.matches(0, "ID3")) return LayoutResult::Ok;

        const uint8_t version = head[3], flags = head[5];
        if (version < 2 || version > 4) {
            reason = format("the tag is of version 2.%u, which this writer does not know",
                            unsigned(version));
            return LayoutResult::Unsupported;
        }
        // The four size bytes are synchsafe: seven bits each, with the top bit clear.
        for (int i = 6; i < 10; ++i) {
            if (head[i] & 0x80) {
                reason = "the tag's size is not a valid ID3v2 size";
                return LayoutResult::Damaged;
            }
        }
        // Header flags each version defines: 2.2 has 0x80 and 0x40, 2.3 adds 0x20, and 2.4 adds
        // 0x10. Any other bit makes the tag unsupported.
        const uint8_t known = version == 2 ? 0xC0 : version == 3 ? 0xE0 : 0xF0;
        if (flags & ~known) {
            reason = format("the tag's header sets flag 0x%02X, which ID3v2.%u does not define",
                            unsigned(flags & ~known), unsigned(version));
            return LayoutResult::Unsupported;
        }
        if (version == 2 && (flags & 0x40)) {
            reason = "the ID3v2.2 tag is compressed, which no reader can undo";
            return LayoutResult::Unsupported;
        }
        uint32_t tagSize = 0;
        h.synchsafe32(6, tagSize);
        L.footer = version == 4 && (flags & 0x10);
        // oldEnd is where the audio begins: ten header bytes, then the body, then ten footer bytes
        // when a 2.4 footer is present. A tagSize of 1000 with a footer gives 1020.
        const uint64_t oldEnd = 10 + uint64_t(tagSize) + (L.footer ? 10 : 0);
        if (oldEnd > size) {
            reason = format("the tag claims %" PRIu64 " bytes but the file holds only %" PRIu64,
                            oldEnd, size);
            return LayoutResult::Damaged;
        }
        if (L.footer) {
            uint8_t foot[10];
            if (in.readAt(10 + uint64_t(tagSize), foot, 10) < 10) return LayoutResult::ReadFailed;
            // A footer must repeat the header with "3DI" instead of "ID3", so bytes 3 to 9 must
            // equal the header's.
            if (std::string_view(reinterpret_cast<const char*>(foot), 3) != "3DI" ||
                std::memcmp(foot + 3, head + 3, 7) != 0) {
                reason = "the tag's footer does not match its header";
                return LayoutResult::Damaged;
            }
        }
        L.kind = TagLayout::Kind::Id3v2;
        L.version = version;
        L.revision = head[4];
        L.flags = flags;
        L.audioFrom = oldEnd;
        uint64_t bodyEnd = 10 + uint64_t(tagSize);
        const bool unsync = flags & 0x80;
        if (unsync && version < 4) {
            // The whole tag went through the scheme: restore it to walk it.
            // The new tag is written without the scheme, and says so.
            if (tagSize > kMaxRestoredTag) {
                reason = "the unsynchronised tag is larger than this writer handles";
                return LayoutResult::TooLarge;
            }
            // Ten leading zero bytes make offsets into memory count from the tag's start, as in
            // the file, so the first frame is at 10 either way.
            std::string raw(tagSize, '\0');
            if (in.readAt(10, raw.data(), raw.size()) < raw.size()) return LayoutResult::ReadFailed;
            L.memory = std::string(10, '\0') + resynchronised(raw);
            // The restored body can be shorter than the stored one, so bodyEnd follows its length.
            bodyEnd = L.memory->size();
            L.flags &= uint8_t(~0x80);
        }
        // For 2.4 the flag stays set in L.flags; inspectComment and composeTag act on it frame by
        // frame.
        L.unsynchronisedV4 = unsync && version == 4;

        uint64_t pos = 10;
        // Bit 0x40 marks an extended header in 2.3 and 2.4. In 2.2 that bit was already refused
        // above.
        if (flags & 0x40) {
            LayoutResult r = readExtendedHeader(L, in, bodyEnd, pos, reason);
            if (r != LayoutResult::Ok) return r;
        }
        LayoutResult r = walkFrames(L, in, pos, bodyEnd, reason);
        if (r != LayoutResult::Ok) return r;

        // What the tag reads as now, by the parser's own rules.
        if (L.memory) {
            // Rebuilds a tag from the header with the unsync bit cleared and the size set to the
            // restored length, followed by the restored bytes, so the parser reads it as an
            // ordinary tag.
            std::string tag(reinterpret_cast<const char*>(head), 10);
            tag[5] = char(flags & ~0x80);
            const uint32_t restored = uint32_t(L.memory->size() - 10);
            const uint32_t s = toSynchsafe(restored);
            // Stores the synchsafe size big-endian, taking shifts of 24, 16, 8 and 0.
            for (int i = 0; i < 4; ++i) tag[size_t(6 + i)] = char((s >> (24 - 8 * i)) & 0x7F);
            tag.append(*L.memory, 10, std::string::npos);
            readId3v2(&L.current, ByteReader(tag));
        } else {
            // Without a restored copy, the tag is parsed straight from the file, up to oldEnd.
            readId3v2FromFile(&L.current, in, 0, oldEnd);
        }
        return LayoutResult::Ok;
    } catch (const std::bad_alloc&) {
        return LayoutResult::OutOfMemory;
    }
}

}  // namespace velloran::media::id3
