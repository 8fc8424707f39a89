// Picture and video metadata throughput: ExtractImageInfo/ExtractVideoInfo
// (the parser chosen by extension, as the browser does) and ProbeMediaFile
// over copies of the corpus pictures and videos, against one mediainfo and
// one exiftool process over the same folders. Prints files per second and the
// ratios measured in this run.
#include "media/extract.h"
#include "media/media_file.h"
#include "media/media_file_info.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace velloran;

namespace {

// Defaults used unless --work, --copies or --rounds are given. Copies and rounds are raised to at
// least 1 when parsed.
struct Options {
    std::string work = "bench-probe";
    int copies = 4;
    int rounds = 3;
};

// Each name is a subfolder of the corpus directory. All files directly inside each listed folder
// are copied.
const char* const kPictureFamilies[] = {"jpeg", "png", "gif", "bmp", "tiff", "jp2"};
const char* const kVideoFamilies[] = {"avi", "mpeg-ps", "mpeg-ts", "mov-mp4", "real"};

// `video` chooses between the video and image extractors for every file of this kind. `files` is
// filled by prepare.
struct Kind {
    const char* name;
    bool video;
    fs::path folder;
    std::vector<std::string> files;
};

// Copies the corpus files of the families into `folder`, `copies` times.
std::vector<std::string> prepare(const fs::path& folder, const std::vector<const char*>& families,
                                 int copies) {
    const fs::path corpus = VELLORAN_CORPUS_DIR;
    // The marker's name carries the copy count, so a run with another --copies value rebuilds the
    // folder. The marker is created only after every copy, so an interrupted copy is redone next
    // time.
    const fs::path marker = folder / ("copies-" + std::to_string(copies));
    if (!fs::exists(marker)) {
        // Clears any earlier copies, including those from another copy count, before copying
        // again.
        fs::remove_all(folder);
        for (int c = 0; c < copies; ++c) {
            // One numbered subfolder per copy keeps files of the same name from overwriting each
            // other.
            const fs::path to = folder / std::to_string(c);
            fs::create_directories(to);
            for (const char* family : families)
                for (const auto& e : fs::directory_iterator(corpus / family))
                    if (e.is_regular_file())
                        fs::copy_file(e.path(), to / e.path().filename(),
                                      fs::copy_options::overwrite_existing);
        }
        std::FILE* m = std::fopen(marker.c_str(), "w");
        if (m) std::fclose(m);
    }
    std::vector<std::string> files;
    // Lists the folder afresh even when nothing was copied. The marker is left out, and the sort
    // keeps the order of files the same from run to run.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path() != marker) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Returns the fastest of `rounds` passes. main raises rounds to at least 1, so the starting 1e30
// is always replaced.
double best(int rounds, const std::function<void()>& pass) {
    double fastest = 1e30;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        pass();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return fastest;
}

// Seconds the command took, or -1 when it failed (an exit status above
// `okStatus`, or no status at all).
double timeCommand(const std::string& command, int okStatus = 0) {
    auto t0 = Clock::now();
    int rc = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    bool ok = rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) <= okStatus;
    return ok ? seconds : -1;
}

// Asks the shell whether the program is on the path; `command -v` exits with 0 only when it is
// found.
bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Arguments are read in key and value pairs. Unknown keys are ignored, and a trailing key with
    // no value is never read.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--work") o.work = argv[i + 1];
        if (key == "--copies") o.copies = std::max(1, std::atoi(argv[i + 1]));
        if (key == "--rounds") o.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    Kind kinds[] = {
        {"pictures", false, fs::path(o.work) / "pictures", {}},
        {"videos", true, fs::path(o.work) / "videos", {}},
    };
    kinds[0].files = prepare(kinds[0].folder,
                             {std::begin(kPictureFamilies), std::end(kPictureFamilies)}, o.copies);
    kinds[1].files =
        prepare(kinds[1].folder, {std::begin(kVideoFamilies), std::end(kVideoFamilies)}, o.copies);

    // Each tool is looked up once. A missing tool only drops its lines from each kind's report.
    const bool mediainfo = have("mediainfo"), exiftool = have("exiftool");
    for (const Kind& k : kinds) {
        const double n = double(k.files.size());
        // The entries, as the media pages read a listed file.
        double entries = best(o.rounds, [&] {
            for (const std::string& f : k.files) {
                media::MediaFileInfo info;
                // Keeps the leading dot and the case of the name, for example ".JPG", as
                // fs::path::extension returns it.
                std::string ext = fs::path(f).extension().string();
                if (k.video)
                    media::ExtractVideoInfo(&info, f, ext);
                else
                    media::ExtractImageInfo(&info, f, ext);
            }
        });
        // The content probe, as the video index picks a parser.
        double probe = best(o.rounds, [&] {
            for (const std::string& f : k.files) {
                media::MediaFile file;
                // Each probe starts from InitMediaInfo and ends with FreeMediaInfo on a fresh
                // `info` for that file.
                if (!file.open(f)) continue;
                media::MediaInfo info;
                media::InitMediaInfo(&info);
                media::ProbeMediaFile(&info, &file);
                media::FreeMediaInfo(&info);
            }
        });
        std::printf("%s: %zu files (%d copies of the corpus %s)\n", k.name, k.files.size(),
                    o.copies, k.name);
        std::printf("  velloran entries   %10.0f files/s\n", n / entries);
        std::printf("  velloran probe     %10.0f files/s\n", n / probe);
        if (mediainfo) {
            double t =
                timeCommand("mediainfo --Output=JSON " + quoted(k.folder) + " >/dev/null 2>&1");
            // Prints only when the command succeeded. A failed run returns -1 and is left out. A
            // ratio above 1 means the tool took longer than velloran's pass.
            if (t > 0)
                std::printf("  mediainfo          %10.0f files/s   entries x%.1f, probe x%.1f\n",
                            n / t, t / entries, t / probe);
        }
        if (exiftool) {
            // exiftool exits with 1 when some file gave it nothing.
            double t =
                timeCommand("exiftool -n -j -r -q -q " + quoted(k.folder) + " >/dev/null 2>&1", 1);
            if (t > 0)
                std::printf("  exiftool           %10.0f files/s   entries x%.1f, probe x%.1f\n",
                            n / t, t / entries, t / probe);
        }
    }
    if (!mediainfo || !exiftool)
        std::printf("(mediainfo or exiftool missing: their ratios are not shown)\n");
    return 0;
}
