// The picture and video files of the shared corpus: our values against what
// established tools read from the same files, for the fields our rules define
// as they do. picture_video_differences.tsv lists each place where our rules
// give another value on purpose, with the reason.
#include "common/generated_media.h"
#include "media/media_file.h"
#include "media/parsers.h"
#include "media/support/corpus_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace velloran::media {
namespace {

namespace fs = std::filesystem;

// The corpus root, read once when the tests load; the relative paths in the reference rows are
// joined to it.
const std::string kCorpus = testmedia::corpusDir();

using Row = test::ReferenceRow;

// The first path component of each file picks its parser; rows of any other family are skipped.
const std::map<std::string, const char*> kFamilyParser = {
    {"jpeg", "ParseJpeg"},   {"png", "ParsePng"},           {"gif", "ParseGif"},
    {"bmp", "ParseBmp"},     {"tiff", "ParseTiff"},         {"jp2", "ParseJp2"},
    {"avi", "ParseAvi"},     {"mpeg-ps", "ParseMpegVideo"}, {"mpeg-ts", "ParseMpegVideo"},
    {"mov-mp4", "ParseMov"}, {"real", "ParseRealMedia"},
};

// Drops trailing spaces only, so a value padded with spaces at its end matches one without them.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(CorpusValues, PicturesAndVideosAgreeWithTheReferenceTools) {
    VELLORAN_SKIP_WITHOUT_CORPUS();
    // The primary row of each file (ffprobe for audio and video, exiftool for pictures).
    const auto rows =
        test::readReference([](const Row& row) { return row.at("tool") != "mediainfo"; });
    // Maps each file to the fields whose values differ on purpose. A listed field is skipped, and
    // each skip is recorded so the end of the test can find listed entries that no longer occur.
    const auto known = test::readDifferences(
        std::string(VELLORAN_TESTS_DIR "/media/video/picture_video_differences.tsv"));
    std::set<std::string> usedDifferences;
    int compared = 0;
    for (const auto& [rel, row] : rows) {
        // "avi/clip.avi" gives "avi"; a path without a slash gives the whole path, which matches
        // no family.
        const std::string family = rel.substr(0, rel.find('/'));
        auto parser = kFamilyParser.find(family);
        if (parser == kFamilyParser.end()) continue;
        auto differs = [&](const std::string& field) {
            auto k = known.find(rel);
            if (k == known.end() || !k->second.count(field)) return false;
            usedDifferences.insert(rel + "\t" + field);
            return true;
        };
        MediaFile file;
        ASSERT_TRUE(file.open(kCorpus + "/" + rel)) << rel;
        MediaInfo info;
        InitMediaInfo(&info);
        const int code = runParser(parser->second, &info, &file, 0);
        // A row with neither a width nor a duration has nothing to compare, and the file is passed
        // over whatever its code.
        const bool expectValues = !row.at("width").empty() || !row.at("duration_s").empty();
        // A file listed under "code" must still fail to parse; once it parses, its entry has to
        // go.
        if (differs("code")) {
            EXPECT_NE(code, 0) << rel << " is read now: take it off the list";
        }
        if (differs("code") || !expectValues) {
            FreeMediaInfo(&info);
            continue;
        }
        if (code != 0) {
            ADD_FAILURE() << rel << ": code " << code;
            FreeMediaInfo(&info);
            continue;
        }
        // A number the tool gives, within a tolerance.
        auto number = [&](const char* field, double mine, double tolerance) {
            const std::string& theirs = row.at(field);
            if (theirs.empty() || differs(field)) return;
            ++compared;
            EXPECT_NEAR(mine, std::stod(theirs), tolerance) << rel << " " << field;
        };
        auto text = [&](const char* field, const std::string& mine) {
            const std::string& theirs = row.at(field);
            if (theirs.empty() || differs(field)) return;
            ++compared;
            EXPECT_EQ(trimmed(mine), trimmed(theirs)) << rel << " " << field;
        };
        // A zero denominator yields 0, so a missing rational compares as 0.
        auto ratio = [](const Rational& r) {
            return r.denominator ? double(r.numerator) / r.denominator : 0.0;
        };
        number("width", info.width, 0);
        number("height", info.height, 0);
        if (family == "avi" || family == "mpeg-ps" || family == "mpeg-ts" || family == "mov-mp4" ||
            family == "real") {
            number("fps", info.fps, 0.01);
            // Whole seconds, truncated.
            number("duration_s", info.lengthSeconds, 1);
            // Audio values are compared only on rows from the combined tools that report a sample
            // rate other than 0.
            if (row.at("tool") == "ffprobe+exiftool" && row.at("sample_rate") != "0") {
                number("sample_rate", info.sampleRate, 0);
                number("channels", info.channels, 0);
            }
        } else {
            number("bit_depth", info.depth, 0);
            // Picture families read their values from the EXIF block the parser fills.
            const ExifInfo& x = *info.exif;
            text("exif_make", x.make.value_or(""));
            text("exif_model", x.model.value_or(""));
            text("exif_datetime_original", x.dateTime);
            number("exif_fnumber", ratio(x.fNumber), 0.01);
            number("exif_exposure", ratio(x.exposureTime), 1e-6);
            number("exif_iso", x.iso, 0);
            // Only the low bit of the reference flash value counts: 16 reads as 'N', 25 as 'Y'.
            if (!row.at("exif_flash").empty() && !differs("exif_flash")) {
                ++compared;
                EXPECT_EQ(x.flash, (std::stol(row.at("exif_flash")) & 1) ? 'Y' : 'N') << rel;
            }
            number("exif_focal_length", ratio(x.focalLength), 0.01);
        }
        FreeMediaInfo(&info);
    }
    // More than 500 comparisons must happen, so a run in which most fields are skipped fails
    // instead of passing quietly.
    EXPECT_GT(compared, 500);
    // Every listed difference still happens (a fixed one is taken off the list).
    for (const auto& [file, fields] : known)
        for (const std::string& field : fields)
            EXPECT_TRUE(usedDifferences.count(file + "\t" + field))
                << file << " " << field << " is listed as a difference but was not compared";
}

}  // namespace
}  // namespace velloran::media
