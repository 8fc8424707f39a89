// What the tag writer writes is what established tools read: ffprobe,
// exiftool and mutagen read every written field back from MP3 files with
// ID3v2.2, 2.3 and 2.4 tags (made here from audio an encoder produces, plus
// the corpus's MP3 files when the corpus is present), and the audio after the
// tag is byte-identical.
#include "media/audio/id3_writer.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Prints "tool<TAB>field<TAB>value" for each field a tool reads from the
// file, or "tool<TAB>-missing-" when the tool is not installed.
const char* const kReaders = R"PY(
import json, shutil, subprocess, sys
args = sys.argv[1:]
files = [(args[i], args[i + 1]) for i in range(0, len(args), 2)]
def out(n, tool, fields):
    print("%d\t%s\t-read-" % (n, tool))
    for k, v in fields.items():
        if v is not None:
            print("%d\t%s\t%s\t%s" % (n, tool, k, str(v).replace("\n", " ")))
exif = {}
if shutil.which("exiftool") and files:
    r = subprocess.run(["exiftool", "-j", "-G1"] + [p for p, v in files],
                       capture_output=True, text=True)
    exif = {t["SourceFile"]: t for t in json.loads(r.stdout or "[]")}
try:
    import mutagen.id3
except ImportError:
    mutagen = None
for n, (path, version) in enumerate(files):
    if shutil.which("ffprobe"):
        r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                            "json", path], capture_output=True, text=True)
        tags = {k.lower(): v for k, v in
                json.loads(r.stdout or "{}").get("format", {}).get("tags", {}).items()}
        if r.returncode == 0:
            out(n, "ffprobe", {"title": tags.get("title"), "artist": tags.get("artist"),
                               "album": tags.get("album"), "genre": tags.get("genre"),
                               "comment": tags.get("comment"), "year": tags.get("date")})
    else:
        print("%d\tffprobe\t-missing-" % n)
    if shutil.which("exiftool"):
        tags = exif.get(path)
        if tags is not None:
            get = lambda k: tags.get("ID3v2_" + version + ":" + k)
            out(n, "exiftool", {"title": get("Title"), "artist": get("Artist"),
                                "album": get("Album"), "genre": get("Genre"),
                                "comment": get("Comment"),
                                "year": get("RecordingTime") if version == "4" else get("Year")})
    else:
        print("%d\texiftool\t-missing-" % n)
    if mutagen is None:
        print("%d\tmutagen\t-missing-" % n)
        continue
    try:
        t = mutagen.id3.ID3(path)
    except Exception:
        continue
    text = lambda k: str(t[k]) if k in t else None
    comments = [c for c in t.getall("COMM") if c.desc == ""]
    out(n, "mutagen", {"title": text("TIT2"), "artist": text("TPE1"), "album": text("TALB"),
                       "genre": text("TCON"),
                       "comment": str(comments[-1]) if comments else None,
                       "year": text("TDRC")})
)PY";

using Reading = std::map<std::string, std::map<std::string, std::string>>;

// Runs a shell command and returns its standard output. The exit status is discarded, and an empty
// string means popen failed or the command printed nothing.
std::string run(const std::string& command) {
    std::string output;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
        pclose(p);
    }
    return output;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    // Each single quote becomes '\'' so the shell sees it literally; it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

// Debian's interpreter first: the mutagen package installs there.
std::string python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Each file's reading by every tool, in the order of `files` (path, version).
std::vector<Reading> readWithTools(const std::string& script,
                                   const std::vector<std::pair<std::string, int>>& files) {
    // The script gets path and version pairs; the order of files fixes the index each output line
    // starts with.
    std::string command = python() + " " + quoted(script);
    for (const auto& [path, version] : files) {
        command += " " + quoted(path) + " " + std::to_string(version);
    }
    std::vector<Reading> readings(files.size());
    std::istringstream lines(run(command));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t')) cells.push_back(cell);
        if (cells.size() < 3) continue;
        const size_t n = std::stoul(cells[0]);
        if (n >= readings.size()) continue;
        const std::string& tool = cells[1];
        if (cells.size() == 3) {
            // "-read-": the tool read the file (each field it found
            // follows); "-missing-": it is not installed. A tool that cannot
            // read the file at all says nothing.
            if (cells[2] == "-read-") readings[n][tool];
            // The "-missing" suffix keeps the marker apart from the tool's own entry; the check
            // after the write strips its eight characters off again.
            if (cells[2] == "-missing-") readings[n][tool + "-missing"];
            continue;
        }
        // The value is cut from the raw line after the field name and a tab, so a value containing
        // tabs stays whole. For example, "0\tmutagen\ttitle\ta\tb" gives "a\tb".
        readings[n][tool][cells[2]] = line.substr(line.find(cells[2] + "\t") + cells[2].size() + 1);
    }
    return readings;
}

// Returns the offset where the audio starts: 10 header bytes plus the synchsafe size in bytes 6 to
// 9 (seven bits each), plus 10 for a v2.4 footer when flag 0x10 is set. Size bytes 00 00 02 01
// give 257, so the end is 267. With no ID3 header the result is 0.
uint64_t tagEnd(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
    uint64_t size = (uint64_t(bytes[6] & 0x7F) << 21) | (uint64_t(bytes[7] & 0x7F) << 14) |
                    (uint64_t(bytes[8] & 0x7F) << 7) | uint64_t(bytes[9] & 0x7F);
    return 10 + size + ((bytes[3] == 4 && (bytes[5] & 0x10)) ? 10 : 0);
}

TEST(Id3WriterReference, ReferenceToolsReadBackEveryWrittenField) {
    TempDir dir;
    // command -v prints nothing when ffmpeg is missing.
    if (run("command -v ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is not installed: no audio to tag";
    const std::string base = dir.file("base.mp3");
    // Makes one second of a 440 Hz tone as a 64 kbps MP3 with ID3 writing turned off and no Xing
    // header, so the generated inputs below carry only the test's own tag.
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame -b:a 64k "
        "-id3v2_version 0 -write_xing 0 -fflags +bitexact " +
        quoted(base));
    const std::string audio = readAll(base);
    // More than 1000 bytes is taken as proof that ffmpeg produced audio.
    ASSERT_GT(audio.size(), 1000u) << "ffmpeg made no MP3";
    const std::string script = dir.write("readers.py", kReaders);

    struct Input {
        std::string name;
        int version;
        std::string bytes;
    };
    std::vector<Input> inputs;
    // One tag per version, holding an old title, a TXXX, a comment and a track number. v2.2 uses
    // three-letter frame ids.
    for (int v : {2, 3, 4}) {
        const bool shortIds = v == 2;
        std::vector<std::string> frames = {
            id3Frame(v, shortIds ? "TT2" : "TIT2", "\0Old title"s),
            id3Frame(v, shortIds ? "TXX" : "TXXX", "\0key\0value"s),
            id3Frame(v, shortIds ? "COM" : "COMM", "\0eng\0old comment"s),
            id3Frame(v, shortIds ? "TRK" : "TRCK",
                     "\0"
                     "3/12"s),
        };
        inputs.push_back(
            {"generated ID3v2." + std::to_string(v), v, id3Tag(v, frames, 64) + audio});
    }
    const fs::path corpus = fs::path(VELLORAN_CORPUS_DIR) / "mp3";
    std::set<fs::path> corpusFiles;
    // A set gives the corpus files a stable order. Only files starting with "ID3" and a version
    // byte from 2 to 4 are used, with that byte as the version.
    if (fs::is_directory(corpus)) {
        for (const auto& e : fs::directory_iterator(corpus)) corpusFiles.insert(e.path());
    }
    for (const fs::path& p : corpusFiles) {
        std::string bytes = readAll(p.string());
        if (bytes.size() > 10 && bytes.compare(0, 3, "ID3") == 0 && bytes[3] >= 2 && bytes[3] <= 4)
            inputs.push_back({"corpus " + p.filename().string(), bytes[3], bytes});
    }

    MediaInfo info;
    InitMediaInfo(&info);
    // Non-ASCII text in title, artist and comment checks that the encoding each tool decodes
    // matches what was written.
    info.title =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x99\xAB";  // "Grüße 日本 ♫"
    info.artist = "Bj\xC3\xB6rk";
    info.album = "Homogenic";
    info.genre = "Trip-Hop";
    info.comment = "\xC3\xB1 \xE2\x82\xAC comment";
    info.year = "1997";
    const std::map<std::string, std::string> expected = {
        {"title", *info.title}, {"artist", *info.artist},   {"album", *info.album},
        {"genre", *info.genre}, {"comment", *info.comment}, {"year", *info.year},
    };

    // Where a tool's reading of a field does not come from the frames the
    // writer manages, the field says nothing about the writer.
    const std::set<std::string> notTheWritersFrame = {
        // ffmpeg gives a TXXX frame described "comment" the key of comments.
        "musicmeta__1a643e9e0743dee8732554d0e870055a ffprobe comment",
    };

    // The tools read every file before and after, two runs in all.
    std::vector<std::pair<std::string, int>> originals, copies;
    // Two copies per input: the originals are only read, for the reading before the write, while
    // the copies are written to.
    for (size_t i = 0; i < inputs.size(); ++i) {
        originals.push_back({dir.write("original-" + std::to_string(i) + ".mp3", inputs[i].bytes),
                             inputs[i].version});
        copies.push_back(
            {dir.write("song-" + std::to_string(i) + ".mp3", inputs[i].bytes), inputs[i].version});
    }
    const std::vector<Reading> before = readWithTools(script, originals);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Only the generated inputs must be readable by every installed tool; a corpus file may
        // defeat a tool before any write.
        if (inputs[i].name.rfind("generated", 0) != 0) continue;
        // Each tool reads the files made here, or is reported missing.
        for (const char* tool : {"ffprobe", "exiftool", "mutagen"}) {
            EXPECT_TRUE(before[i].count(tool) || before[i].count(tool + "-missing"s))
                << tool << " cannot read " << inputs[i].name;
        }
    }
    std::vector<bool> wasWritten(inputs.size(), false);
    int written = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        SCOPED_TRACE(in.name);
        TagWriteReport report;
        // A default request asks the writer to store the fields of info in the copy.
        int code = WriteId3v2Tag(&info, copies[i].first, TagWriteRequest(), &report);
        const std::string after = readAll(copies[i].first);
        // A refusal must return 1, come only from a corpus file, and leave the file byte for byte
        // as it was.
        if (code != 0) {
            // Only a file from elsewhere may hold a tag the writer refuses.
            EXPECT_EQ(code, 1) << report.reason;
            EXPECT_EQ(in.name.rfind("corpus ", 0), 0u) << report.reason;
            EXPECT_EQ(after, in.bytes);
            std::printf("  refused, left unchanged: %s (%s)\n", in.name.c_str(),
                        report.reason.c_str());
            continue;
        }
        wasWritten[i] = true;
        ++written;
        // The bytes from each file's tag end onward must be identical, and the version byte at
        // offset 3 must not change.
        EXPECT_EQ(after.substr(size_t(tagEnd(after))), in.bytes.substr(size_t(tagEnd(in.bytes))))
            << "the audio after the tag changed";
        EXPECT_EQ(after[3], in.version) << "the tag's version changed";
    }
    const std::vector<Reading> readings = readWithTools(script, copies);

    std::set<std::string> missingTools;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!wasWritten[i]) continue;
        SCOPED_TRACE(inputs[i].name);
        // Only tools that read the file before the write are checked after it; a tool that could
        // not read a corpus file is skipped for that file.
        for (const auto& [tool, ignored] : before[i]) {
            if (tool.ends_with("-missing")) {
                missingTools.insert(tool.substr(0, tool.size() - 8));
                continue;
            }
            auto fields = readings[i].find(tool);
            if (fields == readings[i].end()) {
                ADD_FAILURE() << tool << " read the file before the write but not after";
                continue;
            }
            // Drops the text up to the first space: "generated ID3v2.3" becomes "ID3v2.3", and
            // "corpus x.mp3" becomes "x.mp3".
            const std::string file = inputs[i].name.substr(inputs[i].name.find(' ') + 1);
            for (const auto& [field, value] : expected) {
                if (notTheWritersFrame.count(file + " " + tool + " " + field)) continue;
                auto got = fields->second.find(field);
                // A date frame the write leaves alone may complete the year.
                bool same =
                    got != fields->second.end() &&
                    (field == "year" ? got->second.rfind(value, 0) == 0 : got->second == value);
                EXPECT_TRUE(same) << tool << " reads " << field << " as "
                                  << (got == fields->second.end() ? "<nothing>"
                                                                  : "\"" + got->second + "\"");
            }
        }
    }
    // The three generated inputs must all have been written, whatever happened to the corpus
    // files.
    EXPECT_GE(written, 3);
    for (const std::string& tool : missingTools) {
        std::printf("  %s is not installed: its column was skipped\n", tool.c_str());
    }
}

}  // namespace
}  // namespace velloran::media
