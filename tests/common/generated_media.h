// Real media files for the tests, made at test time by real encoders (ffmpeg,
// lame, exiftool: the packages scripts/bootstrap installs), so that a clone of
// the repository tests its parsers on files it does not have to carry. Each
// file is made once per build tree (below VELLORAN_GENERATED_MEDIA_DIR) and
// shared by every test that asks for it; parallel tests may ask at once.
//
// The shared corpus (VELLORAN_CORPUS_DIR, ../shared/corpus by default, or
// the environment variable of that name) adds its files where it is present.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velloran::testmedia {

struct Recipe {
    const char* name;     // the file name (its extension says the format)
    const char* command;  // a shell command writing "$OUT"
};

// Small files: a test pattern and a tone, one to three seconds. Tags and EXIF
// values are set so that the parsers have something to read.
inline const std::vector<Recipe>& recipes() {
#define FF "ffmpeg -nostdin -v error -y "
#define TONE "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
#define STEREO "-ac 2 "
#define PATTERN "-f lavfi -i testsrc=size=160x120:rate=10:duration=2 "
#define SOUND "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 "
#define SOUND48(seconds) "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" #seconds " "
#define TAGS                                                                           \
    "-metadata title='Generated Tone' -metadata artist='Test Artist' -metadata album=" \
    "'Test Album' -metadata genre=Jazz "
    static const std::vector<Recipe> all = {
        {"tone.mp3", FF TONE STEREO "-f wav - | lame --quiet -b 128 --tt 'Generated Tone' "
                                    "--ta 'Test Artist' --tl 'Test Album' --tg Jazz - \"$OUT\""},
        {"tone.mp2", FF TONE STEREO "-c:a mp2 -b:a 192k -f mp2 \"$OUT\""},
        {"tone.wav", FF TONE STEREO "-c:a pcm_s16le -f wav \"$OUT\""},
        {"tone.aiff", FF TONE STEREO "-c:a pcm_s16be -f aiff \"$OUT\""},
        {"tone.ac3", FF TONE STEREO "-c:a ac3 -b:a 192k -f ac3 \"$OUT\""},
        {"tone.ogg", FF TONE STEREO "-c:a libvorbis -q:a 2 " TAGS "-f ogg \"$OUT\""},
        {"tone.wma", FF TONE STEREO "-c:a wmav2 -b:a 128k " TAGS "-f asf \"$OUT\""},
        {"clip.avi", FF PATTERN SOUND "-c:v mpeg4 -c:a pcm_s16le -f avi \"$OUT\""},
        {"clip.mpg", FF PATTERN SOUND "-c:v mpeg1video -r 25 -c:a mp2 -ar 44100 -f mpeg \"$OUT\""},
        {"clip-mpeg2.mpg",
         FF PATTERN SOUND "-c:v mpeg2video -r 25 -c:a mp2 -ar 44100 -f vob \"$OUT\""},
        {"clip.vob",
         FF PATTERN SOUND "-c:v mpeg2video -c:a ac3 -ar 48000 -s 352x240 -r 30000/1001 -f vob "
                          "\"$OUT\""},
        {"clip.ts", FF PATTERN SOUND "-c:v mpeg2video -c:a mp2 -ar 44100 -f mpegts \"$OUT\""},
        // AC-3 audio (private stream 1) at 25 pictures a second, and the 192-byte
        // packets of M2TS at 29.97.
        {"clip-ac3.ts", FF "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                           "-c:v mpeg2video -c:a ac3 -ac 2 -f mpegts \"$OUT\""},
        {"clip.m2ts", FF "-f lavfi -i testsrc=size=176x144:rate=30000/1001:duration=2 " SOUND
                         "-c:v mpeg2video -c:a mp2 -ar 48000 -f mpegts -mpegts_m2ts_mode 1 "
                         "\"$OUT\""},
        // Some megabytes at 1 Mbit/s, so that the content probe tries the audio
        // parsers before the video one (from 1 MiB on): their packets hold frame
        // syncs that an elementary-stream audio reader takes for a stream.
        {"mpeg2-mp2.ts",
         FF "-f lavfi -i testsrc=size=352x288:rate=25:duration=30 " SOUND48(
             30) "-c:v mpeg2video -b:v 1000k -c:a mp2 -b:a 192k -f mpegts \"$OUT\""},
        {"mpeg2-ac3.ts",
         FF "-f lavfi -i testsrc=size=480x360:rate=25:duration=40 " SOUND48(
             40) "-c:v mpeg2video -b:v 1000k -c:a ac3 -b:a 192k -f mpegts \"$OUT\""},
        {"mpeg2-mp2.m2ts", FF "-f lavfi -i testsrc=size=352x288:rate=25:duration=45 " SOUND48(
                               45) "-c:v mpeg2video -b:v 1000k -c:a mp2 -b:a 192k -f mpegts "
                                   "-mpegts_m2ts_mode 1 \"$OUT\""},
        {"clip.mp4", FF PATTERN SOUND "-c:v mpeg4 -c:a aac -f mp4 \"$OUT\""},
        {"clip.mov", FF PATTERN SOUND "-c:v mjpeg -c:a pcm_s16be -f mov \"$OUT\""},
        {"clip.rm", FF PATTERN "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 "
                               "-c:v rv10 -s 176x144 -c:a real_144 -ac 1 -f rm \"$OUT\""},
        {"photo.jpg",
         FF "-f lavfi -i testsrc=size=100x68 -frames:v 1 -f image2 -c:v mjpeg \"$OUT\" && "
            "exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 40D' "
            "'-DateTimeOriginal=2008:05:30 15:56:01' '-ModifyDate=2008:05:30 15:56:01' "
            "-FNumber=7.1 -ExposureTime=1/160 -ISO=100 -Flash#=16 -FocalLength=135 \"$OUT\""},
        {"picture.png", FF "-f lavfi -i testsrc=size=120x90 -frames:v 1 -f image2 -c:v png "
                           "\"$OUT\""},
        {"picture.gif", FF "-f lavfi -i testsrc=size=64x48 -frames:v 1 -f image2 -c:v gif "
                           "\"$OUT\""},
        {"picture.bmp", FF "-f lavfi -i testsrc=size=70x50 -frames:v 1 -f image2 -c:v bmp "
                           "\"$OUT\""},
        {"picture.tif", FF "-f lavfi -i testsrc=size=80x60 -frames:v 1 -f image2 -c:v tiff "
                           "\"$OUT\""},
        {"picture.jp2", FF "-f lavfi -i testsrc=size=96x64 -frames:v 1 -f image2 -c:v jpeg2000 "
                           "\"$OUT\""},
    };
#undef FF
#undef TONE
#undef STEREO
#undef PATTERN
#undef SOUND
#undef SOUND48
#undef TAGS
    return all;
}

inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The path of a generated file, made now when it is not there yet. Returns ""
// after a test failure that says why when it cannot be made (an encoder that
// is missing: run scripts/bootstrap).
inline std::string generatedMedia(const std::string& name) {
    namespace fs = std::filesystem;
    const Recipe* recipe = nullptr;
    for (const Recipe& r : recipes())
        if (name == r.name) recipe = &r;
    if (!recipe) {
        ADD_FAILURE() << "no recipe for the generated file " << name;
        return {};
    }
    const fs::path dir = VELLORAN_GENERATED_MEDIA_DIR;
    const fs::path path = dir / name;
    std::error_code ec;
    if (fs::exists(path, ec)) return path.string();
    fs::create_directories(dir, ec);
    // Made under a name of its own and renamed into place: a parallel test
    // sees the whole file or none.
    const fs::path scratch = dir / (".making-" + std::to_string(getpid()) + "-" + name);
    std::string command = "OUT=" + shellQuoted(scratch.string()) + "; " + recipe->command + " 2>" +
                          shellQuoted(scratch.string() + ".log");
    int status = std::system(("/bin/sh -c " + shellQuoted(command)).c_str());
    if (status != 0 || !fs::exists(scratch, ec) || fs::file_size(scratch, ec) == 0) {
        std::string log;
        if (FILE* f = std::fopen((scratch.string() + ".log").c_str(), "r")) {
            char buffer[512];
            size_t n = std::fread(buffer, 1, sizeof buffer, f);
            log.assign(buffer, n);
            std::fclose(f);
        }
        fs::remove(scratch, ec);
        fs::remove(scratch.string() + ".log", ec);
        ADD_FAILURE() << "cannot make the test file " << name
                      << " (are ffmpeg, lame and exiftool installed? scripts/bootstrap "
                         "installs them): "
                      << log;
        return {};
    }
    fs::remove(scratch.string() + ".log", ec);
    fs::rename(scratch, path, ec);
    return path.string();
}

// The shared corpus: the environment's VELLORAN_CORPUS_DIR, else the folder
// the build was configured with.
inline std::string corpusDir() {
    const char* env = std::getenv("VELLORAN_CORPUS_DIR");
    return env && *env ? env : VELLORAN_CORPUS_DIR;
}

// True when the shared corpus is there (its reference list at least).
inline bool corpusPresent() {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(corpusDir()) / "REFERENCE.tsv", ec);
}

}  // namespace velloran::testmedia

// Skips a test that reads the shared corpus when it is not there; what the
// test checks is also checked on generated files by the tests beside it.
#define VELLORAN_SKIP_WITHOUT_CORPUS()                                                        \
    do {                                                                                      \
        if (!::velloran::testmedia::corpusPresent())                                          \
            GTEST_SKIP() << "no shared corpus at " << ::velloran::testmedia::corpusDir()      \
                         << " (set VELLORAN_CORPUS_DIR to use one); the generated files are " \
                            "tested instead";                                                 \
    } while (0)
