// Tag reading throughput: ReadAudioTags and ProbeMediaFile over generated MP3
// and WMA files, against TagLib reading the same tags (and audio
// properties), and against one mediainfo and one exiftool process over the
// whole folder. Prints files per second and ratios measured in this run.
#include "tag_files.h"

#include "media/extract.h"
#include "media/media_file.h"

#ifdef VELLORAN_BENCH_TAGLIB
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace velloran;

namespace {

// Defaults for the flags; main reads --work, --mp3, --wma and --rounds as flag-value pairs and
// raises rounds to at least 1.
struct Options {
    std::string work = "bench-tags";
    int mp3 = 4000;
    int wma = 2000;
    int rounds = 3;
};

// Writes the files only when the marker named after both counts is absent, so changing --mp3 or
// --wma regenerates the folder, and the marker is written last so an interrupted run starts over.
// Returns every entry of the folder, sorted so each pass visits the files in the same order.
std::vector<std::string> prepare(const Options& o) {
    fs::path folder = fs::path(o.work) / "files";
    fs::path marker =
        fs::path(o.work) / ("generated-" + std::to_string(o.mp3) + "-" + std::to_string(o.wma));
    if (!fs::exists(marker)) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < o.mp3; ++i) {
            std::ofstream(folder / ("song" + std::to_string(i) + ".mp3"), std::ios::binary)
                << bench::makeMp3(i);
        }
        for (int i = 0; i < o.wma; ++i) {
            std::ofstream(folder / ("track" + std::to_string(i) + ".wma"), std::ios::binary)
                << bench::makeWma(i);
        }
        std::ofstream(marker) << "ok\n";
    }
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Best of `rounds` passes, in seconds.
double best(int rounds, const std::function<void()>& pass) {
    // Starts above any real time so the first round always replaces it; with zero rounds the
    // result would stay 1e30.
    double fastest = 1e30;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        pass();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return fastest;
}

// Measures wall-clock seconds, shell and process start-up included, and returns -1 whenever
// system() reports anything but 0.
double timeCommand(const std::string& command) {
    auto t0 = Clock::now();
    int rc = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return rc == 0 ? seconds : -1;
}

// Asks the shell whether the program is found on the PATH, with all of its output discarded.
bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Keeps the leading dot, so ReadAudioTags receives ".mp3" or ".wma".
std::string extensionOf(const std::string& path) {
    return fs::path(path).extension().string();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--work") o.work = argv[i + 1];
        if (a == "--mp3") o.mp3 = std::atoi(argv[i + 1]);
        if (a == "--wma") o.wma = std::atoi(argv[i + 1]);
        if (a == "--rounds") o.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::vector<std::string> files = prepare(o);
    const double n = double(files.size());
    std::printf("tag reading: %zu files (%d MP3, %d WMA), best of %d passes, warm cache\n",
                files.size(), o.mp3, o.wma, o.rounds);

    std::vector<media::AudioRow> rows(files.size());
    // One untimed pass fills rows, so the title count below comes from this pass, and the timed
    // passes then overwrite the same rows.
    best(1, [&] {  // warm the page cache
        for (size_t i = 0; i < files.size(); ++i)
            media::ReadAudioTags(files[i], extensionOf(files[i]), &rows[i]);
    });
    size_t titled = 0;
    // Counts a title unless it is empty or the "<n/a>" marker.
    for (const auto& r : rows) titled += r.title != "<n/a>" && !r.title.empty();
    double ours = best(o.rounds, [&] {
        for (size_t i = 0; i < files.size(); ++i)
            media::ReadAudioTags(files[i], extensionOf(files[i]), &rows[i]);
    });
    // Each file gets a fresh MediaFile and MediaInfo; InitMediaInfo and FreeMediaInfo bracket
    // every file, and probing happens only when open succeeds.
    double probe = best(o.rounds, [&] {
        for (const auto& f : files) {
            media::MediaFile file;
            media::MediaInfo info;
            media::InitMediaInfo(&info);
            if (file.open(f)) media::ProbeMediaFile(&info, &file);
            media::FreeMediaInfo(&info);
        }
    });

    std::printf("  %-28s %8.3f s %10.0f files/s   (%zu titles read)\n", "ReadAudioTags", ours,
                n / ours, titled);
    std::printf("  %-28s %8.3f s %10.0f files/s\n", "ProbeMediaFile", probe, n / probe);

#ifdef VELLORAN_BENCH_TAGLIB
    size_t agree = 0;
    // agree is reset at the start of each pass, so the printed count comes from the last pass;
    // artist, album, genre and bitrate are read only so that TagLib does that work as well.
    double taglib = best(o.rounds, [&] {
        agree = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            TagLib::FileRef ref(files[i].c_str(), true, TagLib::AudioProperties::Fast);
            if (ref.isNull() || !ref.tag()) continue;
            std::string title = ref.tag()->title().to8Bit(true);
            std::string artist = ref.tag()->artist().to8Bit(true);
            std::string album = ref.tag()->album().to8Bit(true);
            std::string genre = ref.tag()->genre().to8Bit(true);
            int bitrate = ref.audioProperties() ? ref.audioProperties()->bitrate() : 0;
            (void)bitrate;
            (void)artist;
            (void)album;
            (void)genre;
            agree += !title.empty();
        }
    });
    std::printf("  %-28s %8.3f s %10.0f files/s   (%zu titles read)\n", "TagLib (FileRef, fast)",
                taglib, n / taglib, agree);
    // Both ratios divide TagLib's time by ours, so a value above 1 means faster than TagLib.
    std::printf("  ratio: ReadAudioTags is %.2fx TagLib's speed, ProbeMediaFile %.2fx\n",
                taglib / ours, taglib / probe);
#else
    std::printf("  TagLib: not measured (libtag1-dev is not installed)\n");
#endif

    const std::string folder = (fs::path(o.work) / "files").string();
    struct Peer {
        const char* name;
        const char* program;
        std::string command;
    } peers[] = {
        {"mediainfo (one process)", "mediainfo",
         "mediainfo --Output=JSON '" + folder + "' >/dev/null 2>&1"},
        {"exiftool (one process)", "exiftool",
         "exiftool -q -j -r -fast '" + folder + "' >/dev/null 2>&1"},
    };
    // Each peer runs once over the whole folder in one process, not best of rounds, so its time
    // includes start-up; a missing or failing tool is reported and skipped. The printed factor is
    // the peer's time over the best ReadAudioTags time.
    for (const Peer& p : peers) {
        if (!have(p.program)) {
            std::printf("  %s: not installed\n", p.name);
            continue;
        }
        double t = timeCommand(p.command);
        if (t < 0) {
            std::printf("  %s: failed\n", p.name);
            continue;
        }
        std::printf("  %-28s %8.3f s %10.0f files/s   ReadAudioTags %.1fx faster\n", p.name, t,
                    n / t, t / ours);
    }
    return 0;
}
