// The audio extraction entry, the parser choice by extension and the tag
// read of the scanner.
#include "media/extension_table.h"
#include "media/extract.h"
#include "media/parsers.h"

#include "platform/text.h"

#include <cmath>
#include <limits>

namespace velloran::media {

namespace {

// Each row maps extensions to the parser run by name and to the message stored when that parser
// fails; ".lpcm" goes through ParseAudioByExtension, which fills fixed values.
constexpr ExtensionRow kAudioRows[] = {
    {{".wav"}, "ParseWav", "Is not a wav file"},
    {{".aif", ".aiff"}, "ParseAiff", "Is not a aif file"},
    {{".mp3", ".mp1", ".mp2", ".mpa"}, "ParseMpegAudio", "Is not a mpeg audio file"},
    {{".wma", ".asf"}, "ParseWma", "Is not a wma file"},
    {{".ogg"}, "ParseOgg", "Is not a ogg file"},
    {{".lpcm"}, "ParseAudioByExtension", "Is not a lpcm file"},
};

// ParseAudioByExtension's own choice (".asf" reads any ASF, ".ac3"/".aac" AC-3).
constexpr ExtensionRow kByExtensionRows[] = {
    {{".mp3", ".mp1", ".mp2", ".mpa"}, "ParseMpegAudio", nullptr},
    {{".wav"}, "ParseWav", nullptr},
    {{".aif", ".aiff"}, "ParseAiff", nullptr},
    {{".wma"}, "ParseWma", nullptr},
    {{".asf"}, "ParseAsf", nullptr},
    {{".ogg"}, "ParseOgg", nullptr},
    {{".ac3", ".aac"}, "ParseAc3", nullptr},
};

// Tags are cut to 79 characters; a comment longer than 449 characters is cut to 448, while one of
// exactly 449 stays whole.
constexpr size_t kTagChars = 79;
constexpr size_t kCommentKeepChars = 448;
constexpr size_t kCommentWholeChars = 449;

// Counts UTF-8 character starts (bytes not of the form 10xxxxxx), the same count that cut uses.
size_t countChars(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Zero when BITRATE is below 1, NaN (the negated test catches it) or too large for uint32_t;
// otherwise truncated, so 127.9 gives 127.
uint32_t bitrateOf(const MediaInfo& info) {
    double b = GetMediaNumber(&info, "BITRATE");
    if (!(b >= 1) || b > double(std::numeric_limits<uint32_t>::max())) return 0;
    return uint32_t(b);
}

// A missing tag shows the placeholder; an empty one is kept as empty text.
void fillTag(TextSlot<150>& slot, const char* value) {
    if (value)
        slot.set(quoteReplaced(value, kTagChars));
    else
        slot.set(kPlaceholderOthers);
}

// Values for a file whose tags were not read: the title comes from the name, the other tags show
// the placeholder, and there is no bitrate or year; comment, ok and message are left as they were.
void fillDefaults(AudioSection& a, std::string_view name) {
    a.bitrate = 0;
    a.year.clear();
    a.album.set(kPlaceholderOthers);
    a.artist.set(kPlaceholderOthers);
    a.genre.set(kPlaceholderOthers);
    a.title.set(platform::toValidUtf8(name));
}

}  // namespace

const char* audioParserForExtension(std::string_view extension) {
    const ExtensionRow* row = findExtensionRow(kAudioRows, extension);
    return row ? row->parser : nullptr;
}

// Returns the chosen parser's code when it is not negative; a negative code, like an unlisted
// extension, ends as "UNKNOWN" with kParseNotThisFormat, while parserName still names the parser
// that was tried.
int ParseAudioByExtension(MediaInfo* info, MediaFile* file, int64_t start,
                          std::string_view extension, const char** parserName) {
    if (parserName) *parserName = nullptr;
    if (!info) return kParseNotThisFormat;
    // The file and start are not used: the values describe 16-bit stereo at 44100 Hz, and 44100 ×
    // 16 × 2 = 1411200 bits per second is stored as 1411.
    if (platform::equalsIgnoreCase(extension, ".lpcm")) {
        if (parserName) *parserName = "ParseAudioByExtension";
        info->containerId = kContainerLpcm;
        info->audioCodecId = 12;
        info->sampleRate = 44100;
        info->bitsPerSample = 16;
        info->channels = 2;
        info->bitrate = 1411;
        return kParseOk;
    }
    if (const ExtensionRow* row = findExtensionRow(kByExtensionRows, extension)) {
        if (parserName) *parserName = row->parser;
        int code = runParser(row->parser, info, file, start);
        if (code >= 0) return code;
    }
    setFormatName(info, "UNKNOWN");
    return kParseNotThisFormat;
}

namespace {

int extractAudio(MediaFileInfo* out, const std::string& path, std::string_view extension,
                 std::string_view displayName) {
    if (!out) return 0;
    AudioSection& a = out->audio;
    constexpr std::string_view kHttp = "http://";
    if (path.size() >= kHttp.size() &&
        platform::equalsIgnoreCase(std::string_view(path).substr(0, kHttp.size()), kHttp)) {
        // An internet stream: never opened; named after its display name.
        std::string_view name = fileNameOf(displayName);
        // Drops the last four characters as the extension, so "song.mp3" becomes "song"; a name
        // shorter than four becomes empty.
        name = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
        fillDefaults(a, name);
        return 1;
    }
    std::string_view name = fileNameOf(path);
    MediaFile file;
    // This is the only place that returns 0; every later outcome, a failed parse included, returns
    // 1 with the section filled.
    if (!file.open(path)) return 0;
    const ExtensionRow* row = findExtensionRow(kAudioRows, extension);
    // An extension in no row leaves the file unparsed and gets the defaults, with ok unchanged.
    if (!row) {
        fillDefaults(a, name);
        return 1;
    }
    MediaInfo info;
    // Returns before FreeMediaInfo, which runs only for an info that was initialised.
    if (InitMediaInfo(&info) != kParseOk) {
        a.ok = 0;
        a.message.set(row->failureText);
        fillDefaults(a, name);
        return 1;
    }
    // The ".lpcm" row names ParseAudioByExtension, which is called directly; every other row goes
    // through runParser by name.
    int code = platform::equalsIgnoreCase(row->parser, "ParseAudioByExtension")
                   ? ParseAudioByExtension(&info, &file, 0, extension)
                   : runParser(row->parser, &info, &file, 0);
    if (code == kParseOk) {
        a.ok = 1;
        a.bitrate = bitrateOf(info);
        fillTag(a.album, GetMediaString(&info, "ALBUM"));
        fillTag(a.artist, GetMediaString(&info, "ARTIST"));
        fillTag(a.genre, GetMediaString(&info, "GENRE"));
        // The comment is quote-replaced in full first and cut only when it then exceeds 449
        // characters: 500 characters become 448, while 449 stay 449.
        if (const char* comment = GetMediaString(&info, "Comment")) {
            std::string c = quoteReplaced(comment, std::string::npos);
            if (countChars(c) > kCommentWholeChars) c = quoteReplaced(c, kCommentKeepChars);
            a.comment.set(c);
        } else {
            a.comment.set(kPlaceholderNA);
        }
        a.year.clear();
        // An absent or empty year leaves the year empty instead of taking the placeholder as the
        // other tags do.
        if (const char* year = GetMediaString(&info, "Year"); year && *year)
            a.year.set(quoteReplaced(year, kTagChars));
        const char* title = GetMediaString(&info, "TITLE");
        if (title && *title)  // an empty title (a blank ID3v1 field) is no title
            a.title.set(quoteReplaced(title, kTagChars));
        else
            a.title.set(cutChars(platform::toValidUtf8(name), kTagChars));
    } else {
        a.ok = 0;
        a.message.set(row->failureText);
        fillDefaults(a, name);
    }
    FreeMediaInfo(&info);
    return 1;
}

}  // namespace

// Any exception marks the audio as failed and still returns 1, so a caller sees 0 only for a file
// that could not be opened.
int ExtractAudioInfo(MediaFileInfo* out, const std::string& path, std::string_view extension,
                     std::string_view displayName) {
    try {
        return extractAudio(out, path, extension, displayName);
    } catch (...) {
        if (out) out->audio.ok = 0;
        return 1;
    }
}

namespace {

// Runs the full audio extraction and copies its display values into the row, lower-casing the
// title; the return of ExtractAudioInfo is not checked.
int readAudioTags(const std::string& path, std::string_view extension, AudioRow* row) {
    if (!row) return 1;
    MediaFileInfo info;
    ExtractAudioInfo(&info, path, extension);
    row->title = platform::toLower(info.audio.getTitle());
    row->genre = info.audio.getGenre();
    row->artist = info.audio.getArtist();
    row->album = info.audio.getAlbum();
    row->bitrate = info.audio.getBitrate();
    row->path = platform::toValidUtf8(path);
    return 1;
}

}  // namespace

// Exceptions are swallowed, and 1 is returned in every case.
int ReadAudioTags(const std::string& path, std::string_view extension, AudioRow* row) {
    try {
        return readAudioTags(path, extension, row);
    } catch (...) {
        return 1;
    }
}

}  // namespace velloran::media
