// Files made at test time by real encoders, read by our parsers and by the
// reference tools (ffprobe, exiftool): the values must agree. These run on a
// clone of the repository alone; the shared corpus, where present, adds its
// hundreds of files in corpus_test.cpp.
#include "common/generated_media.h"
#include "media/media_file.h"
#include "media/parsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace velloran::media {
namespace {

using testmedia::generatedMedia;
using testmedia::shellQuoted;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// What ffprobe reads: the first video stream's size and rate, the first audio
// stream's sample rate and channels, the duration and the tags (keys in lower case).
std::map<std::string, std::string> ffprobe(const std::string& path) {
    std::istringstream lines(
        run("ffprobe -v error -show_entries "
            "stream=codec_type,width,height,sample_rate,channels,avg_frame_rate:"
            "format=duration:format_tags:stream_tags -of default=nw=1 " +
            shellQuoted(path) + " 2>/dev/null"));
    std::map<std::string, std::string> values;
    std::string type;
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_type") {
            type = value;
            continue;
        }
        if (key.rfind("TAG:", 0) == 0) {
            key = key.substr(4);
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        } else if (key != "duration") {
            key = type + "." + key;
        }
        values.emplace(key, value);  // the first stream of a type wins
    }
    return values;
}

double rate(const std::string& fraction) {
    size_t slash = fraction.find('/');
    if (slash == std::string::npos) return std::atof(fraction.c_str());
    double d = std::atof(fraction.c_str() + slash + 1);
    return d ? std::atof(fraction.c_str()) / d : 0;
}

struct Case {
    const char* file;
    const char* parser;
    bool audio;     // compare the sample rate
    bool channels;  // compare the channels
    bool fps;       // compare the frame rate
    bool duration;  // compare the duration
};

// Where a value is not compared, our reader's rules give another value on
// purpose or the reader does not agree yet; each says why.
const Case kCases[] = {
    {"tone.mp3", "ParseMpegAudio", true, true, false, true},
    {"tone.mp2", "ParseMpegAudio", true, true, false, true},
    {"tone.wav", "ParseWav", true, true, false, true},
    {"tone.aiff", "ParseAiff", true, true, false, true},
    {"tone.ac3", "ParseAc3", true, true, false, true},
    {"tone.ogg", "ParseOgg", true, true, false, true},
    {"tone.wma", "ParseWma", true, true, false, true},
    {"clip.avi", "ParseAvi", true, true, true, true},
    {"clip.mpg", "ParseMpegVideo", true, true, true, true},
    {"clip.vob", "ParseMpegVideo", true, true, true, true},
    {"clip.ts", "ParseMpegVideo", true, true, true, true},
    {"clip-ac3.ts", "ParseMpegVideo", true, true, true, true},
    {"clip.m2ts", "ParseMpegVideo", true, true, true, true},
    {"mpeg2-mp2.ts", "ParseMpegVideo", true, true, true, true},
    {"mpeg2-ac3.ts", "ParseMpegVideo", true, true, true, true},
    {"mpeg2-mp2.m2ts", "ParseMpegVideo", true, true, true, true},
    {"clip.mp4", "ParseMov", true, true, true, true},
    {"clip.mov", "ParseMov", true, true, true, true},
    {"clip.rm", "ParseRealMedia", true, true, true, true},
    {"picture.png", "ParsePng", false, false, false, false},
    {"picture.gif", "ParseGif", false, false, false, false},
    {"picture.bmp", "ParseBmp", false, false, false, false},
    {"picture.tif", "ParseTiff", false, false, false, false},
    {"picture.jp2", "ParseJp2", false, false, false, false},
    {"photo.jpg", "ParseJpeg", false, false, false, false},
};

TEST(GeneratedMedia, ParsersAgreeWithTheReferenceTools) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string path = generatedMedia(c.file);
        if (path.empty()) continue;
        MediaFile file;
        ASSERT_TRUE(file.open(path));
        MediaInfo info;
        InitMediaInfo(&info);
        ASSERT_EQ(runParser(c.parser, &info, &file, 0), 0);
        const auto theirs = ffprobe(path);
        ASSERT_FALSE(theirs.empty()) << "ffprobe read nothing";
        if (theirs.count("video.width")) {
            EXPECT_EQ(std::to_string(info.width), theirs.at("video.width"));
            EXPECT_EQ(std::to_string(info.height), theirs.at("video.height"));
        }
        if (c.duration) {
            // Whole seconds: ours are truncated.
            ASSERT_TRUE(theirs.count("duration"));
            EXPECT_NEAR(info.lengthSeconds, std::atof(theirs.at("duration").c_str()), 1.0);
        }
        if (c.fps) {
            ASSERT_TRUE(theirs.count("video.avg_frame_rate"));
            EXPECT_NEAR(info.fps, rate(theirs.at("video.avg_frame_rate")), 0.01);
        }
        if (c.audio) {
            ASSERT_TRUE(theirs.count("audio.sample_rate"));
            EXPECT_EQ(std::to_string(info.sampleRate), theirs.at("audio.sample_rate"));
        }
        if (c.channels) {
            ASSERT_TRUE(theirs.count("audio.channels"));
            EXPECT_EQ(std::to_string(info.channels), theirs.at("audio.channels"));
        }
        for (auto [key, mine] : {std::pair{"title", &info.title},
                                 {"artist", &info.artist},
                                 {"album", &info.album},
                                 {"genre", &info.genre}}) {
            auto t = theirs.find(key);
            if (t != theirs.end() && (*mine || std::string(c.file) == "tone.mp3")) {
                EXPECT_EQ(mine->value_or("(none)"), t->second) << key;
            }
        }
        FreeMediaInfo(&info);
    }
}

// The photo's EXIF values as exiftool reads them.
TEST(GeneratedMedia, ExifAgreesWithExiftool) {
    const std::string path = generatedMedia("photo.jpg");
    ASSERT_FALSE(path.empty());
    std::istringstream lines(
        run("exiftool -s -s -s -Make -Model -DateTimeOriginal -ISO " + shellQuoted(path)));
    std::string make, model, date, iso;
    std::getline(lines, make);
    std::getline(lines, model);
    std::getline(lines, date);
    std::getline(lines, iso);
    MediaFile file;
    ASSERT_TRUE(file.open(path));
    MediaInfo info;
    InitMediaInfo(&info);
    ASSERT_EQ(runParser("ParseJpeg", &info, &file, 0), 0);
    ASSERT_TRUE(info.exif);
    EXPECT_EQ(info.exif->make.value_or(""), make);
    EXPECT_EQ(info.exif->model.value_or(""), model);
    EXPECT_EQ(info.exif->dateTime, date);
    EXPECT_EQ(std::to_string(info.exif->iso), iso);
    EXPECT_EQ(info.depth, 24);
    FreeMediaInfo(&info);
}

}  // namespace
}  // namespace velloran::media
