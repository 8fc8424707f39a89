// velloran-cli tags: rewrites the ID3v2 tag of an MP3 file and prints the
// tags read back. Only the fields given change; every other frame of the tag
// stays as it is, byte for byte. Without a field it only prints the tags.
#include "cli/command.h"

#include "media/audio/id3_writer.h"
#include "media/audio/mpeg_audio.h"
#include "media/diagnostics.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace velloran::cli {

namespace {

using namespace velloran::media;

void jsonField(std::string& out, const char* key, const MediaText& value) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (!value) {
        out += "null";
        return;
    }
    out += '"';
    for (unsigned char c : platform::toValidUtf8(*value)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// The option names here must match the names in runTags' options table, because the values are
// looked up by those names.
const Usage kTagsUsage = {"tags",
                          "FILE",
                          "Rewrite the ID3v2 tag of an MP3 file and print the tags read back "
                          "(JSON). Fields\nnot given keep their values. The new file is written "
                          "beside the old one and renamed over it.",
                          {{"--title", nullptr, "T", "the title"},
                           {"--artist", nullptr, "A", "the artist"},
                           {"--album", nullptr, "B", "the album"},
                           {"--genre", nullptr, "G", "the genre"},
                           {"--comment", nullptr, "C", "the comment"},
                           {"--year", nullptr, "Y", "the year (four digits)"}}};

// Reads the file's current tags. False (with a message) when it is not MPEG
// audio.
bool readTags(const std::string& path, MediaInfo& info) {
    MediaFile file;
    if (!file.open(path)) {
        std::fprintf(stderr, "velloran-cli tags: cannot read %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // The info is initialised before the parser fills it. A failure here returns false without
    // printing a message.
    if (InitMediaInfo(&info) != kParseOk) return false;
    // Offset 0 parses from the very start of the file.
    if (ParseMpegAudio(&info, &file, 0) != kParseOk) {
        std::fprintf(stderr, "velloran-cli tags: %s is not an MPEG audio file\n", path.c_str());
        return false;
    }
    return true;
}

int runTags(const std::vector<std::string>& args) {
    // Each row ties a command-line name to the MediaInfo member it fills and to the bit it adds to
    // the write request's field mask.
    struct Option {
        const char* name;
        MediaText MediaInfo::*field;
        unsigned bit;
        std::optional<std::string> value;
    };
    // The order matters: options[5] below is taken to be --year.
    Option options[] = {
        {"--title", &MediaInfo::title, kTagTitle, {}},
        {"--artist", &MediaInfo::artist, kTagArtist, {}},
        {"--album", &MediaInfo::album, kTagAlbum, {}},
        {"--genre", &MediaInfo::genre, kTagGenre, {}},
        {"--comment", &MediaInfo::comment, kTagComment, {}},
        {"--year", &MediaInfo::year, kTagYear, {}},
    };
    Arguments parsed;
    // Printing the help counts as success; any other parse failure is a usage error.
    if (ParseResult r = parseArguments(kTagsUsage, args, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    if (parsed.operands.empty()) return usageError(kTagsUsage, "no file given");
    if (parsed.operands.size() > 1) {
        return usageError(kTagsUsage, "one file at a time (" + parsed.operands[0] + " and " +
                                          parsed.operands[1] + " given)");
    }
    const std::string& path = parsed.operands[0];
    for (Option& o : options) {
        // Only the options actually given get a value. The rest stay empty, so their fields stay
        // out of the mask and keep what the file has.
        if (parsed.has(o.name)) o.value = parsed.value(o.name);
    }
    // The year is checked before the file is touched, so a bad year never leads to a write.
    if (options[5].value && !isId3Year(*options[5].value)) {
        std::fprintf(stderr, "velloran-cli tags: --year takes a year of four digits, not \"%s\"\n",
                     options[5].value->c_str());
        return kExitUsage;
    }
    if (platform::isDirectory(path)) {
        std::fprintf(stderr, "velloran-cli tags: %s is a folder, not a file\n", path.c_str());
        return kExitFailed;
    }
    // Parser diagnostics go to stderr, so stdout carries only the JSON line.
    setDiagnosticStream(stderr);

    MediaInfo info;
    // This first read only proves the file is MPEG audio. Its result is then freed and reset, so
    // the write request carries only the fields given on the command line and leaves every other
    // one empty.
    if (!readTags(path, info)) return kExitFailed;
    FreeMediaInfo(&info);
    InitMediaInfo(&info);
    TagWriteRequest request;
    request.fields = 0;
    for (const Option& o : options) {
        if (!o.value) continue;
        setMediaText(info.*o.field, *o.value);
        request.fields |= o.bit;
    }
    // With no field given, nothing is written, and the command only reads the tags and prints
    // them.
    if (request.fields != 0) {
        TagWriteReport report;
        int code = WriteId3v2Tag(&info, path, request, &report);
        if (code != 0) {
            std::fprintf(stderr,
                         "velloran-cli tags: could not rewrite the tag of %s (code %d): %s; the "
                         "file is unchanged\n",
                         path.c_str(), code, report.reason.c_str());
            FreeMediaInfo(&info);
            // A refusal (the writer would have had to guess or lose
            // something) is told apart from a failure.
            return code == 1 ? kExitRefused : kExitFailed;
        }
    }
    FreeMediaInfo(&info);
    // Reading the file again means the JSON shows what is now on disk, not what was asked for.
    MediaInfo back;
    if (!readTags(path, back)) return kExitFailed;
    std::string out = "{";
    // The path comes first, while out is still "{", so it gets no leading comma. The output looks
    // like {"path":"a.mp3","title":"T","artist":null,...}.
    jsonField(out, "path", path);
    jsonField(out, "title", back.title);
    jsonField(out, "artist", back.artist);
    jsonField(out, "album", back.album);
    jsonField(out, "genre", back.genre);
    jsonField(out, "comment", back.comment);
    jsonField(out, "year", back.year);
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    FreeMediaInfo(&back);
    return kExitOk;
}

CommandRegistrar registrar({"tags",
                            "FILE [--title T] [--artist A] [--album B] [--genre G] "
                            "[--comment C] [--year Y]: rewrite the ID3v2 tag of an MP3 file "
                            "and print it",
                            runTags, &kTagsUsage});

}  // namespace

}  // namespace velloran::cli
