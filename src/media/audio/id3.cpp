// ID3v1 and ID3v2 tag reading.
#include "media/audio/id3.h"
#include "media/audio/id3_frames.h"

#include "platform/text.h"

#include <cstring>

namespace velloran::media {

namespace {

// The ID3v1 genre names in genre-byte order. readId3v1 indexes this table with the tag's genre
// byte, applyGenre with a number taken from a frame, and id3GenreName hands entries out. Each
// index is checked against kId3GenreCount before use, and names are copied into the record exactly
// as spelled here.
const char* const kGenres[kId3GenreCount] = {"Blues",
                                             "Classic Rock",
                                             "Country",
                                             "Dance",
                                             "Disco",
                                             "Funk",
                                             "Grunge",
                                             "Hip-Hop",
                                             "Jazz",
                                             "Metal",
                                             "New Age",
                                             "Oldies",
                                             "Other",
                                             "Pop",
                                             "R&B",
                                             "Rap",
                                             "Reggae",
                                             "Rock",
                                             "Techno",
                                             "Industrial",
                                             "Alternative",
                                             "Ska",
                                             "Death Metal",
                                             "Pranks",
                                             "Soundtrack",
                                             "Euro-Techno",
                                             "Ambient",
                                             "Trip-Hop",
                                             "Vocal",
                                             "Jazz+Funk",
                                             "Fusion",
                                             "Trance",
                                             "Classical",
                                             "Instrumental",
                                             "Acid",
                                             "House",
                                             "Game",
                                             "Sound Clip",
                                             "Gospel",
                                             "Noise",
                                             "AlternRock",
                                             "Bass",
                                             "Soul",
                                             "Punk",
                                             "Space",
                                             "Meditative",
                                             "Instrumental Pop",
                                             "Instrumental Rock",
                                             "Ethnic",
                                             "Gothic",
                                             "Darkwave",
                                             "Techno-Industrial",
                                             "Electronic",
                                             "Pop-Folk",
                                             "Eurodance",
                                             "Dream",
                                             "Southern Rock",
                                             "Comedy",
                                             "Cult",
                                             "Gangsta",
                                             "Top 40",
                                             "Christian Rap",
                                             "Pop/Funk",
                                             "Jungle",
                                             "Native American",
                                             "Cabaret",
                                             "New Wave",
                                             "Psychadelic",
                                             "Rave",
                                             "Showtunes",
                                             "Trailer",
                                             "Lo-Fi",
                                             "Tribal",
                                             "Acid Punk",
                                             "Acid Jazz",
                                             "Polka",
                                             "Retro",
                                             "Musical",
                                             "Rock & Roll",
                                             "Hard Rock",
                                             "Folk",
                                             "Folk-Rock",
                                             "National Folk",
                                             "Swing",
                                             "Fast Fusion",
                                             "Bebob",
                                             "Latin",
                                             "Revival",
                                             "Celtic",
                                             "Bluegrass",
                                             "Avantgarde",
                                             "Gothic Rock",
                                             "Progressive Rock",
                                             "Psychedelic Rock",
                                             "Symphonic Rock",
                                             "Slow Rock",
                                             "Big Band",
                                             "Chorus",
                                             "Easy Listening",
                                             "Acoustic",
                                             "Humour",
                                             "Speech",
                                             "Chanson",
                                             "Opera",
                                             "Chamber Music",
                                             "Sonata",
                                             "Symphony",
                                             "Booty Bass",
                                             "Primus",
                                             "Porn Groove",
                                             "Satire",
                                             "Slow Jam",
                                             "Club",
                                             "Tango",
                                             "Samba",
                                             "Folklore",
                                             "Ballad",
                                             "Power Ballad",
                                             "Rhythmic Soul",
                                             "Freestyle",
                                             "Duet",
                                             "Punk Rock",
                                             "Drum Solo",
                                             "A capella",
                                             "Euro-House",
                                             "Dance Hall",
                                             "Goa",
                                             "Drum & Bass",
                                             "Club-House",
                                             "Hardcore",
                                             "Terror",
                                             "Indie",
                                             "Britpop",
                                             "Negerpunk",
                                             "Polsk Punk",
                                             "Beat",
                                             "Christian Gangsta Rap",
                                             "Heavy Metal",
                                             "Black Metal",
                                             "Crossover",
                                             "Contemporary Christian",
                                             "Christian Rock ",
                                             "Merengue",
                                             "Salsa",
                                             "Trash Metal",
                                             "Anime",
                                             "JPop",
                                             "Synthpop"};

// Frames are walked at most this many times per tag.
constexpr int kMaxFrames = 10000;

// Latin-1 up to the terminator; control characters are dropped.
std::string latin1Text(std::string_view bytes) {
    // Control bytes are filtered before conversion, so the Latin-1 converter only sees printable
    // bytes; bytes 0x80 and above count as Latin-1 letters and are kept. For example, "AB\tC\0xyz"
    // gives "ABC": the tab is dropped and the zero ends the text.
    std::string kept;
    kept.reserve(bytes.size());
    for (char c : bytes) {
        if (c == 0) break;
        if (static_cast<unsigned char>(c) >= 0x20) kept.push_back(c);
    }
    return platform::latin1ToUtf8(kept);
}

// UTF-16 up to the terminator (a zero code unit at an even offset).
std::string utf16Text(std::string_view bytes, bool bigEndian) {
    // A byte-order mark overrides the caller's byte order and is stripped, so encoding 1 relies on
    // it and encoding 2 text that carries a mark still decodes. Without a mark, the `bigEndian`
    // argument stands.
    if (bytes.size() >= 2) {
        unsigned char a = bytes[0], b = bytes[1];
        if (a == 0xFF && b == 0xFE) {
            bigEndian = false;
            bytes.remove_prefix(2);
        } else if (a == 0xFE && b == 0xFF) {
            bigEndian = true;
            bytes.remove_prefix(2);
        }
    }
    // Scans whole code units only. `end` stays even and stops at the first 00 00 pair on an even
    // offset, so the zero high byte in "41 00" is not taken for the end, and a trailing odd byte
    // is never included. For "41 00 42 00 00 00" (little-endian), `end` becomes 4.
    size_t end = 0;
    while (end + 1 < bytes.size() && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
    return platform::utf16BytesToUtf8(bytes.substr(0, end), bigEndian);
}

std::string utf8Text(std::string_view bytes) {
    // The text is cut at the first zero byte, then a UTF-8 byte-order mark is stripped before
    // validation, so a mark never reaches the record.
    size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return platform::toValidUtf8(bytes);
}

// Maps the ID3v2 encoding byte to its decoder; any value other than 1, 2 or 3 (0 included) is read
// as Latin-1.
std::string decodeText(uint8_t encoding, std::string_view bytes) {
    switch (encoding) {
        case 1:
            return utf16Text(bytes, false);
        case 2:
            return utf16Text(bytes, true);
        case 3:
            return utf8Text(bytes);
        default:
            return latin1Text(bytes);
    }
}

// Length of a terminated string of that encoding at the start of `bytes`,
// terminator included (all of it when there is none).
size_t terminatedLength(uint8_t encoding, std::string_view bytes) {
    // UTF-16 terminators are two zero bytes on an even offset, the same rule as the scan in
    // utf16Text. For "64 00 00 00 48 00" the result is 4.
    if (encoding == 1 || encoding == 2) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == 0 && bytes[i + 1] == 0) return i + 2;
        }
        return bytes.size();
    }
    // Single-byte encodings end at the first zero byte; "desc\0Hello" gives 5.
    size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes.size() : nul + 1;
}

// The comment's text, after the language code and the description.
std::string commentText(std::string_view payload) {
    if (payload.empty()) return {};
    uint8_t enc = static_cast<uint8_t>(payload[0]);
    if (enc > 3) return latin1Text(payload);  // not a comment frame as written
    std::string_view rest = payload.substr(1);
    // Skips the three-byte language code, or whatever is left when the payload is shorter, so
    // remove_prefix never exceeds the size.
    rest.remove_prefix(rest.size() < 3 ? rest.size() : 3);
    // Skips the description and its terminator; what remains is the comment text. For
    // "\0engdesc\0Hello": encoding 0, "eng" is removed, terminatedLength of "desc\0Hello" is 5,
    // and "Hello" is left. With no terminator the whole rest is consumed and the text comes out
    // empty.
    rest.remove_prefix(terminatedLength(enc, rest));
    return decodeText(enc, rest);
}

// Reads an optionally signed decimal prefix after spaces and tabs, stopping at the first
// non-digit. `out` is always written (0 when there are no digits), and the return says whether any
// digit was seen; "17)" yields 17 and true.
bool parseDecimal(std::string_view s, long& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long n = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        // Accumulation stops once the value reaches 100000, so long digit runs cannot overflow.
        // Later digits are consumed but ignored, which leaves a value of at most 999999.
        if (n < 100000) n = n * 10 + (s[i] - '0');
    }
    out = negative ? -n : n;
    return any;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A genre frame: "(n)" at its start references the list; a reference that
// is not a number is kept as written ("(RX)").
void applyGenre(MediaInfo* info, std::string_view payload, int version) {
    std::string text = ConvertId3Text(payload);
    // A parenthesised reference: the number after "(" picks the name, so "(17)" and "(17)Rock"
    // both give kGenres[17], and any text after the ")" is dropped.
    if (text.size() > 1 && text[0] == '(') {
        long n = 0;
        parseDecimal(std::string_view(text).substr(1), n);
        if (n >= 1 && n < kId3GenreCount) {
            setMediaText(info->genre, kGenres[n]);
        } else if (n == 0) {
            if (text[1] == '0')
                setMediaText(info->genre, kGenres[0]);
            else
                setMediaText(info->genre, text);
        }
        return;
    }
    // Only 2.4 frames treat a bare number as an index: "17" becomes kGenres[17] there but stays
    // the literal text "17" in 2.2 and 2.3. Mixed text such as "17 Rock" is kept as written in
    // every version.
    if (version == 4 && allDigits(text)) {
        long n = 0;
        parseDecimal(text, n);
        if (n >= 0 && n < kId3GenreCount) setMediaText(info->genre, kGenres[n]);
        return;
    }
    setMediaText(info->genre, text);
}

// Bytes of a tag that may not be in memory as a whole: frame bodies are
// fetched on demand in windows, so a tag of any size costs bounded memory.
class TagBytes {
  public:
    // Memory mode: views come straight from `memory_` without copies. `file_` stays null, which is
    // how view and size tell the modes apart.
    explicit TagBytes(const ByteReader& memory) : memory_(memory) {}
    // File mode: offsets are relative to `base_` in the file and bounded by `size`, the tag's
    // total length, and bytes are read through a window buffer.
    TagBytes(MediaFile& file, uint64_t base, uint64_t size) : file_(&file), base_(base) {
        size_ = size;
    }

    uint64_t size() const { return file_ ? size_ : memory_.size(); }

    // Fills `out` with `n` bytes at tag offset `off`, or returns false when they lie past the
    // tag's end or cannot be read. In file mode the window is reused when it already covers the
    // range; otherwise it is refilled starting at `off`.
    bool view(uint64_t off, size_t n, ByteReader& out) {
        if (!file_) {
            if (!memory_.has(off, n)) return false;
            out = memory_.sub(off, n);
            return true;
        }
        // Written as a subtraction so that off + n cannot overflow.
        if (off > size_ || size_ - off < n) return false;
        // Reloads unless the range lies wholly inside the current window; the tests are ordered so
        // that no unsigned subtraction can wrap.
        if (off < winPos_ || off - winPos_ > window_.size() ||
            window_.size() - (off - winPos_) < n) {
            // Reads at least a whole window ahead, so neighbouring frame headers and small bodies
            // come from one read, but never past the tag's end. With a 1000-byte tag, view(100,
            // 10) loads bytes 100..999, and a following view(200, 10) is served from the buffer.
            size_t want = n > kWindow ? n : kWindow;
            if (uint64_t(want) > size_ - off) want = size_t(size_ - off);
            window_.resize(want);
            size_t got = file_->readAt(base_ + off, window_.data(), want);
            // A short read shrinks the window to what arrived, so a later view never serves bytes
            // that were not read.
            window_.resize(got);
            winPos_ = off;
            if (got < n) return false;
        }
        out = ByteReader(window_.data() + (off - winPos_), n);
        return true;
    }

  private:
    // File-mode read size: 64 KiB per read, or the requested length when that is larger.
    static constexpr size_t kWindow = 64 * 1024;
    ByteReader memory_;
    MediaFile* file_ = nullptr;
    uint64_t base_ = 0;
    uint64_t size_ = 0;
    std::vector<uint8_t> window_;
    // Tag offset of window_[0].
    uint64_t winPos_ = 0;
};

// The frame's text payload after its format flags: compressed or encrypted
// frames are passed over (false); a data length indicator is skipped and
// unsynchronised data restored (into `storage`).
bool framePayload(int version, uint8_t formatFlags, bool tagUnsynchronised,
                  std::string_view& payload, std::string& storage) {
    // Starts from the tag-wide unsynchronisation flag; a 2.4 frame can also set it for itself.
    bool unsynchronised = tagUnsynchronised;
    if (version == 3) {
        // In 2.3 the second flag byte holds compression (0x80) and encryption (0x40); either means
        // the payload is not plain text, so the frame is passed over.
        if (formatFlags & 0xC0) return false;  // compression, encryption
    } else if (version == 4) {
        // In 2.4, compression is 0x08 and encryption 0x04, frame unsynchronisation is 0x02 and the
        // data length indicator is 0x01.
        if (formatFlags & 0x0C) return false;  // compression, encryption
        if (formatFlags & 0x02) unsynchronised = true;
        if (formatFlags & 0x01) {  // data length indicator
            // The indicator is a 4-byte length ahead of the data; a payload too short to hold it
            // is passed over.
            if (payload.size() < 4) return false;
            payload.remove_prefix(4);
        }
    }
    // Resynchronisation can only change data holding 0xFF, so other payloads keep pointing at the
    // tag bytes without a copy. When it runs, `storage` owns the new bytes and must outlive
    // `payload`.
    if (unsynchronised && payload.find('\xFF') != std::string_view::npos) {
        storage = id3::resynchronised(payload);
        payload = storage;
    }
    return true;
}

// Text frames longer than this are read in their first part only.
constexpr size_t kMaxFrameRead = 1 << 20;

// Walks one ID3v2 tag: it checks the header, skips an extended header, then reads each frame
// header in turn and applies only frames that map to a record field. Returns false only when the
// 10-byte header is missing or lacks "ID3"; once the header is accepted the result is true, even
// if frames are cut short.
bool readTag(MediaInfo* info, TagBytes& tag) {
    ByteReader header;
    if (!tag.view(0, 10, header) || !header.matches(0, "ID3")) return false;
    uint8_t version = 0, flags = 0;
    uint32_t size = 0;
    header.u8(3, version);
    header.u8(5, flags);
    // Bytes 3, 5 and 6..9 hold the major version, the flags and the synchsafe tag size, which
    // excludes the 10-byte header.
    header.synchsafe32(6, size);
    // Only versions 3 and 4 use 4-character ids and 10-byte frame headers; any other version byte
    // is read with the 2.2 layout of 3-character ids and 6-byte headers.
    const bool longIds = version == 3 || version == 4;
    const size_t headerLen = longIds ? 10 : 6;
    // Frames are read no further than the declared size or the bytes actually available, whichever
    // is smaller; size 1000 in a 500-byte tag gives end = 500.
    const uint64_t end = 10 + uint64_t(size) < tag.size() ? 10 + uint64_t(size) : tag.size();
    setFormatName(info, "MP3_ID3v2");
    const bool tagUnsynchronised = flags & 0x80;

    uint64_t pos = 10;
    // An extended header sits between the tag header and the first frame. Its 2.4 size is
    // synchsafe and counts its own four size bytes; the 2.3 size is plain big-endian and does not,
    // hence the extra 4.
    if (flags & 0x40) {
        ByteReader ext;
        uint32_t extSize = 0;
        // If the extended header's size cannot be read, the tag is still reported as found, with
        // no frames applied.
        if (!tag.view(10, 4, ext)) return true;
        if (version == 4) {
            ext.synchsafe32(0, extSize);
            pos = 10 + uint64_t(extSize);
        } else {
            ext.u32be(0, extSize);
            pos = 10 + uint64_t(extSize) + 4;
        }
    }

    std::string tdrc;
    for (int frames = 0; frames < kMaxFrames && pos < end; ++frames) {
        ByteReader fh;
        // Stops when fewer bytes remain than a frame header needs.
        if (end - pos < headerLen || !tag.view(pos, headerLen, fh)) break;
        uint8_t first = 0;
        fh.u8(0, first);
        // A zero where an id should start marks the padding after the last frame.
        if (first == 0) break;  // padding
        char id[5] = {};
        uint32_t frameSize = 0;
        if (longIds) {
            fh.fourcc(0, id);
            if (version == 4)
                fh.synchsafe32(4, frameSize);
            else
                fh.u32be(4, frameSize);
        } else {
            std::memcpy(id, fh.data(), 3);
            fh.u24be(3, frameSize);
        }
        const uint64_t body = pos + headerLen;
        // `body` cannot pass `end` here because at least a header's worth of bytes remained, so
        // the subtraction cannot wrap. A frame claiming more than is left ends the walk.
        if (end - body < frameSize) break;  // claims more than the tag holds
        // The next position is set before deciding whether this frame is wanted, so `continue`
        // below moves on to the following frame.
        pos = body + frameSize;

        std::string_view name(id);
        // Each field has its 2.2 id and its 2.3/2.4 id. TDRC is taken only from 2.4 tags and held
        // aside for the year.
        enum { None, Genre, Album, Artist, Title, Comment, Year, Date } field = None;
        if (name == "TCON" || name == "TCO")
            field = Genre;
        else if (name == "TALB" || name == "TAL")
            field = Album;
        else if (name == "TPE1" || name == "TP1")
            field = Artist;
        else if (name == "TIT2" || name == "TT2")
            field = Title;
        else if (name == "COMM" || name == "COM")
            field = Comment;
        else if (name == "TYER" || name == "TYE")
            field = Year;
        else if (version == 4 && name == "TDRC")
            field = Date;
        // Frames of no interest are never read, so in file mode their bodies cost no reads.
        if (field == None) continue;

        ByteReader payloadBytes;
        // Bodies larger than 1 MiB are read in their first part only, keeping memory bounded for
        // any frame size.
        size_t take = frameSize < kMaxFrameRead ? frameSize : kMaxFrameRead;
        if (!tag.view(body, take, payloadBytes)) break;
        std::string_view payload;
        payloadBytes.bytes(0, payloadBytes.size(), payload);
        uint8_t formatFlags = 0;
        // The second flag byte of a 10-byte frame header; 2.2 frames have no flags and keep 0.
        if (longIds) fh.u8(9, formatFlags);
        std::string resynced;
        // Compressed or encrypted frames are skipped, and the walk goes on.
        if (!framePayload(version, formatFlags, tagUnsynchronised, payload, resynced)) continue;
        switch (field) {
            case Genre:
                applyGenre(info, payload, version);
                break;
            case Album:
                setMediaText(info->album, ConvertId3Text(payload));
                break;
            case Artist:
                setMediaText(info->artist, ConvertId3Text(payload));
                break;
            case Title:
                setMediaText(info->title, ConvertId3Text(payload));
                break;
            case Comment:
                setMediaText(info->comment, commentText(payload));
                break;
            case Year:
                setMediaText(info->year, ConvertId3Text(payload));
                break;
            case Date:
                // TDRC is only remembered here and applied after the walk, so a year already in
                // the record, from TYER or otherwise, is kept. For example, "2004-05-12" gives
                // "2004" only when no year was set.
                tdrc = ConvertId3Text(payload);
                break;
            case None:
                break;
        }
    }
    // Version 2.4 keeps the year at the head of its recording time.
    if (!info->year && tdrc.size() >= 4) setMediaText(info->year, tdrc.substr(0, 4));
    return true;
}

}  // namespace

// Bounds-checked access to the genre table.
const char* id3GenreName(int index) {
    return index >= 0 && index < kId3GenreCount ? kGenres[index] : nullptr;
}

// The first byte is the encoding and the rest is the text, cut at the terminator of that encoding.
std::string ConvertId3Text(std::string_view payload) {
    // An empty payload gives empty text.
    if (payload.empty()) return {};
    uint8_t enc = static_cast<uint8_t>(payload[0]);
    if (enc > 3) return latin1Text(payload);  // no encoding byte: plain text
    return decodeText(enc, payload.substr(1));
}

// The ID3v1 layout is fixed: title at 3, artist at 33 and album at 63 (30 bytes each), year at 93
// (4 bytes), comment at 97 (30 bytes) and the genre byte at 127. Nothing is read unless all 128
// bytes are present.
void readId3v1(MediaInfo* info, const ByteReader& block) {
    if (!info || !block.matches(0, "TAG") || !block.has(0, 128)) return;
    // Each field is Latin-1, ending at its first zero byte or at its fixed width.
    auto field = [&](size_t off, size_t n) {
        std::string_view bytes;
        block.bytes(off, n, bytes);
        return latin1Text(bytes);
    };
    setMediaText(info->title, field(3, 30));
    setMediaText(info->artist, field(33, 30));
    setMediaText(info->album, field(63, 30));
    setMediaText(info->year, field(93, 4));
    setMediaText(info->comment, field(97, 30));
    uint8_t genre = 0;
    block.u8(127, genre);
    // Genre bytes of 148 and above, such as 255, leave the genre unset.
    if (genre < kId3GenreCount) setMediaText(info->genre, kGenres[genre]);
}

// Bytes 5 and 6..9 give the flags and the synchsafe size, and flag 0x10 marks a 10-byte footer.
// For size 1000 with a footer, the total is 1000 + 10 + 10 = 1020.
bool id3v2TotalSize(const ByteReader& header, uint64_t& total) {
    uint8_t flags = 0;
    uint32_t size = 0;
    if (!header.matches(0, "ID3") || !header.u8(5, flags) || !header.synchsafe32(6, size))
        return false;
    total = uint64_t(size) + 10 + ((flags & 0x10) ? 10 : 0);
    return true;
}

// Reads a tag already in memory, so every view is taken from `tag` directly.
bool readId3v2(MediaInfo* info, const ByteReader& tag) {
    if (!info) return false;
    TagBytes bytes(tag);
    return readTag(info, bytes);
}

// Reads from `file` starting at `pos`. `total` bounds every view, so frames are never read past
// the tag into the audio.
bool readId3v2FromFile(MediaInfo* info, MediaFile& file, uint64_t pos, uint64_t total) {
    if (!info) return false;
    TagBytes bytes(file, pos, total);
    return readTag(info, bytes);
}

}  // namespace velloran::media
