// velloran-cli probe: what the parsers read from media files, one JSON object
// per line and file.
#include "cli/command.h"

#include "media/diagnostics.h"
#include "media/extract.h"
#include "media/parsers.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace velloran::cli {

namespace {

using namespace velloran::media;

void jsonString(std::string& out, std::string_view text) {
    std::string valid = platform::toValidUtf8(text);
    out += '"';
    for (unsigned char c : valid) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

// Puts a comma before every key but the first: out holds only "{" (size 1) until the first key is
// written.
void jsonKey(std::string& out, const char* key) {
    if (out.size() > 1) out += ',';
    jsonString(out, key);
    out += ':';
}

// A null value is written as JSON null rather than "", so a file with no parser name shows
// "parser":null.
void jsonText(std::string& out, const char* key, const char* value) {
    jsonKey(out, key);
    if (value)
        jsonString(out, value);
    else
        out += "null";
}

void jsonNumber(std::string& out, const char* key, double value) {
    jsonKey(out, key);
    if (!std::isfinite(value)) {
        out += "null";  // a rational with a zero denominator
        return;
    }
    char text[64];
    // Whole numbers below 1e15 print with no fraction or exponent (3 gives "3"); others keep ten
    // significant digits (2.5 gives "2.5", 1e20 gives "1e+20").
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.10g", value);
    out += text;
}

// The extension starts at the last dot after the last '/': "a/b.mp3" gives ".mp3", "a.d/file"
// gives "", and "a/.hidden" gives ".hidden".
std::string extensionOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

// Parses `file` as the extraction entries would choose it by extension;
// other extensions (and --probe) go to the content probe.
int parseFile(MediaInfo* info, MediaFile* file, const std::string& ext, bool probe,
              const char** parser) {
    *parser = nullptr;
    // Without --probe, .ac3, .aac and .lpcm go straight to ParseAudioByExtension. Other extensions
    // take the first audio, then video, then image parser that claims them, and that parser's name
    // is reported.
    if (!probe) {
        if (platform::equalsIgnoreCase(ext, ".ac3") || platform::equalsIgnoreCase(ext, ".aac") ||
            platform::equalsIgnoreCase(ext, ".lpcm"))
            return ParseAudioByExtension(info, file, 0, ext, parser);
        const char* name = audioParserForExtension(ext);
        if (!name) name = videoParserForExtension(ext);
        if (!name) name = imageParserForExtension(ext);
        if (name) {
            *parser = name;
            return runParser(name, info, file, 0);
        }
    }
    // Reached with --probe or when no parser claims the extension; ProbeMediaFile gets the parser
    // pointer, still null here.
    int code = ProbeMediaFile(info, file, parser);
    return code;
}

// One JSON object: the fixed header fields, then every key of kMediaNumberKeys and
// kMediaStringKeys read through GetMediaNumber and GetMediaString, so the output's keys follow
// those lists.
std::string probeLine(const std::string& path, MediaInfo& info, const char* parser, int code) {
    std::string out = "{";
    jsonText(out, "path", path.c_str());
    jsonText(out, "parser", parser);
    jsonNumber(out, "code", code);
    jsonText(out, "formatName", info.formatName.c_str());
    jsonNumber(out, "formatCode", info.formatCode);
    jsonNumber(out, "containerId", info.containerId);
    // The single char becomes a two-byte C string so jsonText can quote it; a zero char is written
    // as "".
    char sig[2] = {info.signatureFound, 0};
    jsonText(out, "signatureFound", sig);
    for (const char* key : kMediaNumberKeys) jsonNumber(out, key, GetMediaNumber(&info, key));
    for (const char* key : kMediaStringKeys) jsonText(out, key, GetMediaString(&info, key));
    out += "}";
    return out;
}

// Only the audio entry reports `returned`, the value ExtractAudioInfo gave; the video and image
// entries write only their section's fields.
std::string entryLine(const std::string& path, const std::string& kind, const MediaFileInfo& m,
                      int returned) {
    std::string out = "{";
    jsonText(out, "path", path.c_str());
    jsonText(out, "entry", kind.c_str());
    if (kind == "audio") {
        const AudioSection& a = m.audio;
        jsonNumber(out, "returned", returned);
        jsonNumber(out, "ok", a.ok);
        jsonText(out, "message", a.getMessage().c_str());
        jsonText(out, "title", a.getTitle().c_str());
        jsonText(out, "album", a.getAlbum().c_str());
        jsonText(out, "artist", a.getArtist().c_str());
        jsonText(out, "genre", a.getGenre().c_str());
        jsonText(out, "comment", a.getComment().c_str());
        jsonNumber(out, "bitrate", a.getBitrate());
    } else if (kind == "video") {
        const VideoSection& v = m.video;
        jsonNumber(out, "ok", v.ok);
        jsonText(out, "message", v.getMessage().c_str());
        jsonText(out, "title", v.getTitle().c_str());
        jsonText(out, "duration", v.getDuration().c_str());
        jsonText(out, "resolution", v.getResolution().c_str());
        jsonNumber(out, "width", v.width);
        jsonNumber(out, "height", v.height);
        jsonNumber(out, "bitrate", v.getBitrate());
    } else {
        const ImageSection& im = m.image;
        jsonNumber(out, "ok", im.ok);
        jsonText(out, "message", im.getMessage().c_str());
        jsonText(out, "title", im.getTitle().c_str());
        jsonText(out, "dateTime", im.getDateTime().c_str());
        jsonText(out, "resolution", im.getResolution().c_str());
        jsonNumber(out, "width", im.width);
        jsonNumber(out, "height", im.height);
        jsonNumber(out, "depth", im.getDepth());
    }
    out += "}";
    return out;
}

const Usage kProbeUsage = {
    "probe",
    "FILE...",
    "What the format parsers read from each file, one JSON object a line. The parser is chosen by "
    "the\nfile's extension as the extraction entries choose it, else by content.",
    {{"--probe", nullptr, nullptr, "choose the parser by content whatever the extension"},
     {"--entry", nullptr, "audio|video|image",
      "what the extraction entry shows (the pages' view of the file)"}}};

// True when the file can be opened for reading; prints why not otherwise.
bool readable(const std::string& path) {
    // Folders are checked first so they get their own message rather than an open error.
    if (platform::isDirectory(path)) {
        std::fprintf(stderr, "velloran-cli probe: %s: is a folder, not a file\n", path.c_str());
        return false;
    }
    std::FILE* f = platform::openRegularFile(path, "rb");
    // A failure with EINVAL is reported as a FIFO, socket or device; any other errno is printed
    // through strerror.
    if (!f && errno == EINVAL) {
        std::fprintf(stderr,
                     "velloran-cli probe: %s: not a regular file (a FIFO, socket or device)\n",
                     path.c_str());
        return false;
    }
    if (!f) {
        std::fprintf(stderr, "velloran-cli probe: cannot read %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // The handle only tests readability; the later steps are given the path and open the file
    // again.
    std::fclose(f);
    return true;
}

int runProbe(const std::vector<std::string>& args) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kProbeUsage, args, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const bool probe = parsed.has("--probe");
    const std::string entry = parsed.value("--entry");
    const std::vector<std::string>& files = parsed.operands;
    // Checked with has() so that an empty `--entry=` is rejected too; when --entry is repeated,
    // the last value is the one checked.
    if (parsed.has("--entry") && entry != "audio" && entry != "video" && entry != "image")
        return usageError(kProbeUsage, "--entry takes audio, video or image, not '" + entry + "'");
    if (probe && parsed.has("--entry"))
        return usageError(kProbeUsage, "--probe and --entry exclude each other");
    if (files.empty()) return usageError(kProbeUsage, "no file given");
    // Standard output carries the JSON lines only.
    setDiagnosticStream(stderr);

    // A failing file sets the status to 1 and the loop moves on to the next file.
    int status = kExitOk;
    for (const std::string& path : files) {
        if (!readable(path)) {
            status = kExitFailed;
            continue;
        }
        const std::string ext = extensionOf(path);
        std::string line;
        // With --entry, one extraction entry runs and its view is printed; otherwise a format
        // parser fills a MediaInfo.
        if (!entry.empty()) {
            MediaFileInfo m;
            int returned = 1;
            // An entry given a file whose extension none of its parsers reads
            // would fill its defaults (720*480 for a video) and look like a
            // success: say that the entry does not read such a file.
            const char* parser = entry == "audio"   ? audioParserForExtension(ext)
                                 : entry == "video" ? videoParserForExtension(ext)
                                                    : imageParserForExtension(ext);
            if (!parser) {
                const std::string message = "the " + entry + " entry reads no " +
                                            (ext.empty() ? std::string("extension-less") : ext) +
                                            " files";
                // All three sections are marked failed with the message, so entryLine shows it for
                // whichever kind was asked. returned 0 matches an audio entry's failure value.
                m.audio.ok = m.video.ok = m.image.ok = 0;
                m.audio.message.set(message);
                m.video.message.set(message);
                m.image.message.set(message);
                returned = 0;
                status = kExitFailed;
            } else if (entry == "audio") {
                // Audio fails when the entry returns 0 or its section is not ok; the video and
                // image entries' return values are not used.
                returned = ExtractAudioInfo(&m, path, ext, path);
                if (returned == 0 || m.audio.ok == 0) status = kExitFailed;
            } else if (entry == "video") {
                ExtractVideoInfo(&m, path, ext);
                if (m.video.ok == 0) status = kExitFailed;
            } else {
                ExtractImageInfo(&m, path, ext);
                if (m.image.ok == 0) status = kExitFailed;
            }
            line = entryLine(path, entry, m, returned);
        } else {
            MediaInfo info;
            // Only an InitMediaInfo failure stops the whole run, and it is reported as out of
            // memory.
            if (InitMediaInfo(&info) != kParseOk) {
                std::fprintf(stderr, "velloran-cli probe: out of memory\n");
                return kExitFailed;
            }
            MediaFile file;
            const char* parser = nullptr;
            // A file that will not open is reported with kParseNotThisFormat and a null parser
            // rather than an open error.
            int code = file.open(path) ? parseFile(&info, &file, ext, probe, &parser)
                                       : kParseNotThisFormat;
            if (code != kParseOk) status = kExitFailed;
            line = probeLine(path, info, parser, code);
            // Freed only after probeLine has written every field it reads from info into the line.
            FreeMediaInfo(&info);
        }
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return status;
}

// This static registrar adds probe to the command list before main runs.
CommandRegistrar registrar({"probe",
                            "[--probe] [--entry audio|video|image] FILE...: read media files "
                            "with the format parsers (JSON lines)",
                            runProbe, &kProbeUsage});

}  // namespace

}  // namespace velloran::cli
