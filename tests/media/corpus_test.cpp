// Every file of the shared corpus through the parsers, and the audio values
// compared with what established tools read from the same files. Where our
// rules give a different value on purpose, corpus_differences.tsv says so.
#include "common/generated_media.h"
#include "media/extract.h"
#include "media/parsers.h"
#include "media/support/corpus_reference.h"
#include "media/support/media_fixtures.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace velloran::media {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Set when the program starts. The tests below use it only after VELLORAN_SKIP_WITHOUT_CORPUS.
const std::string kCorpus = testmedia::corpusDir();

using Row = ReferenceRow;

// Returns the text from the last dot, dot included, for example ".WAV" for "wav/x.WAV". It returns
// an empty string when there is no dot or when the last dot belongs to a folder name, as in
// "mp3/a.b/file".
std::string extensionOf(const std::string& name) {
    size_t dot = name.find_last_of('.');
    size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

// The parser choice of velloran-cli probe: by extension as the entries
// choose it, otherwise by content.
int parseAsTheEntriesDo(MediaInfo* info, MediaFile* file, const std::string& ext) {
    // The three extensions go through ParseAudioByExtension, which extract_test shows sending .aac
    // to ParseAc3 and accepting .lpcm whatever its content.
    if (platform::equalsIgnoreCase(ext, ".ac3") || platform::equalsIgnoreCase(ext, ".aac") ||
        platform::equalsIgnoreCase(ext, ".lpcm"))
        return ParseAudioByExtension(info, file, 0, ext);
    // The audio, video and image tables are tried in that order, and the first one that names a
    // parser decides. Only an extension in none of them falls back to probing the content.
    const char* name = audioParserForExtension(ext);
    if (!name) name = videoParserForExtension(ext);
    if (!name) name = imageParserForExtension(ext);
    if (name) return runParser(name, info, file, 0);
    return ProbeMediaFile(info, file);
}

// Files directly in the corpus root are skipped, and so is everything under raw/. The list is
// sorted so that failures are reported in the same order on every run.
std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(kCorpus)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), kCorpus).string();
        if (rel.find('/') == std::string::npos) continue;  // the TSV and README files
        if (rel.rfind("raw/", 0) == 0) continue;
        files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Corpus, EveryFileThroughEveryParserAndTheProbe) {
    VELLORAN_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files = corpusFiles();
    ASSERT_GT(files.size(), 500u);
    for (const std::string& rel : files) {
        std::string bytes = test::readAll(kCorpus + "/" + rel);
        for (const ParserEntry& p : allParsers()) {
            if (!p.parse) continue;
            // The file is moved to each start before the parser runs. The nonzero starts make
            // every parser begin inside the bytes, as it does for a stream at an offset.
            for (int64_t start : {0, 1, 137}) {
                MediaInfo info;
                InitMediaInfo(&info);
                MediaFile file(bytes);
                file.seek(uint64_t(start));
                int code = p.parse(&info, &file, start);
                EXPECT_TRUE(code >= -2 && code <= 2) << rel << " " << p.name;
                // Every parser, on any file and at any start, must leave the position where it
                // found it.
                EXPECT_EQ(file.tell(), uint64_t(start)) << rel << " " << p.name;
                for (const char* key : kMediaStringKeys) {
                    const char* s = GetMediaString(&info, key);
                    if (s) {
                        EXPECT_TRUE(platform::isValidUtf8(s)) << rel << " " << key;
                    }
                }
            }
        }
        MediaInfo info;
        InitMediaInfo(&info);
        MediaFile file(bytes);
        int code = ProbeMediaFile(&info, &file);
        // The probe returns only 0 or -1, never one of the parser codes in between.
        EXPECT_TRUE(code == 0 || code == -1) << rel;
    }
}

TEST(Corpus, AudioValuesAgreeWithTheReferenceTools) {
    VELLORAN_SKIP_WITHOUT_CORPUS();
    const auto reference =
        readReference([](const Row& row) { return row.at("tool") == "ffprobe+exiftool"; });
    const auto differences =
        readDifferences(std::string(VELLORAN_TESTS_DIR "/media/corpus_differences.tsv"));
    // A file is compared only when its first path part names one of these audio families.
    const std::set<std::string> families = {"mp3", "mpa", "wav", "aiff", "ac3", "ogg", "asf"};
    int compared = 0;
    for (const auto& [rel, row] : reference) {
        if (!families.count(rel.substr(0, rel.find('/')))) continue;
        auto known = differences.find(rel);
        auto differs = [&](const std::string& field) {
            return known != differences.end() && known->second.count(field);
        };
        MediaFile file;
        ASSERT_TRUE(file.open(kCorpus + "/" + rel)) << rel;
        MediaInfo info;
        InitMediaInfo(&info);
        int code = parseAsTheEntriesDo(&info, &file, extensionOf(rel));
        // A file listed as not readable must still fail. Once it reads, the expectation fails and
        // asks for its row in the list to be removed.
        if (differs("code")) {
            EXPECT_NE(code, 0) << rel << " is now read: remove it from corpus_differences.tsv";
            continue;
        }
        if (code != 0) {
            ADD_FAILURE() << rel << " code " << code;
            continue;
        }
        // Values are compared after cutting both down to whole numbers, so 44100.0 and "44100"
        // agree, but 59.9 s against "60.02" becomes 59 against 60. An empty reference value is not
        // compared.
        auto number = [&](const char* field, double mine) {
            const std::string& theirs = row.at(field);
            if (theirs.empty()) return;
            bool same = int64_t(mine) == int64_t(std::stod(theirs));
            // A field listed as a known difference must still differ. It is not counted in
            // compared.
            if (differs(field)) {
                EXPECT_FALSE(same) << rel << " " << field << " agrees now: remove it from the list";
                return;
            }
            ++compared;
            EXPECT_TRUE(same) << rel << " " << field << ": " << int64_t(mine) << " against "
                              << theirs;
        };
        number("sample_rate", info.sampleRate);
        number("channels", info.channels);
        number("duration_s", info.lengthSeconds);
        number("bitrate_kbps", info.bitrate);
        auto text = [&](const char* field, const MediaText& mine) {
            const std::string& theirs = row.at(field);
            bool same = mine.value_or("") == theirs;
            if (differs(field)) {
                EXPECT_FALSE(same) << rel << " " << field << " agrees now: remove it from the list";
                return;
            }
            // An empty reference value and an unset value of ours count as agreeing without being
            // compared. An empty string of ours against an empty reference is counted as a match.
            if (theirs.empty() && !mine) return;
            ++compared;
            EXPECT_TRUE(same) << rel << " " << field << ": \"" << mine.value_or("")
                              << "\" against \"" << theirs << "\"";
        };
        text("title", info.title);
        text("artist", info.artist);
        text("album", info.album);
        text("genre", info.genre);
        FreeMediaInfo(&info);
    }
    // Requiring more than 600 comparisons keeps the test from passing while most fields are empty
    // or skipped.
    EXPECT_GT(compared, 600);
}

}  // namespace
}  // namespace velloran::media
