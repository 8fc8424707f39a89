// Replays files through every parser, the extraction entries and the tag
// writer (built with the sanitizers): `media_replay DIR_OR_FILE...`. A crash,
// a sanitizer report or a broken calling convention ends it with an error.
#include "fuzz_targets.h"

#include "media/extract.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velloran;

namespace {

// Larger files are parsed but not rewritten (the writer streams them anyway).
constexpr uintmax_t kRewriteLimit = 4 << 20;

void replay(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (media::MediaKind kind :
         {media::MediaKind::Audio, media::MediaKind::Video, media::MediaKind::Image})
        fuzz::parseFamily(kind, data, bytes.size());
    fuzz::probe(data, bytes.size());

    const std::string p = path.string();
    const std::string ext = path.extension().string();
    media::MediaFileInfo m;
    media::ExtractAudioInfo(&m, p, ext, p);
    media::ExtractVideoInfo(&m, p, ext);
    media::ExtractImageInfo(&m, p, ext);
    media::AudioRow row;
    media::ReadAudioTags(p, ext, &row);
    for (const char* e : {".ac3", ".aac", ".asf", ".lpcm"}) {
        media::MediaInfo info;
        media::InitMediaInfo(&info);
        media::MediaFile file(bytes);
        media::ParseAudioByExtension(&info, &file, 0, e);
    }
    // The writer commits every rewrite to disk: only MPEG audio files and
    // bare tags are rewritten, as the tag editor does.
    bool mpeg = false;
    for (const char* e : {".mp3", ".mp2", ".mp1", ".mpa", ".id3"})
        mpeg = mpeg || platform::equalsIgnoreCase(ext, e);
    if (mpeg && bytes.size() <= kRewriteLimit) fuzz::rewriteTag(data, bytes.size());
}

}  // namespace

// `media_replay [--optional] ROOT...`: every file below each ROOT (or the file
// itself). A ROOT after --optional may be missing (the shared corpus beside
// a clone); a ROOT that is there but holds no file is an error, so that a
// replay never passes having tested nothing.
int main(int argc, char** argv) {
    size_t total = 0;
    bool optional = false;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--optional") {
            optional = true;
            continue;
        }
        fs::path root(argv[i]);
        std::error_code ec;
        size_t files = 0;
        if (fs::is_regular_file(root, ec)) {
            replay(root);
            files = 1;
        } else if (fs::is_directory(root, ec)) {
            std::vector<fs::path> paths;
            for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
                if (e.is_regular_file()) paths.push_back(e.path());
            }
            std::sort(paths.begin(), paths.end());
            for (const auto& path : paths) replay(path);
            files = paths.size();
        } else if (optional) {
            std::printf("media_replay: %s is not there: skipped\n", root.c_str());
            optional = false;
            continue;
        } else {
            std::fprintf(stderr, "media_replay: %s: no such file or folder\n", root.c_str());
            status = 1;
            continue;
        }
        optional = false;
        std::printf("media_replay: %s: %zu files replayed\n", root.c_str(), files);
        if (files == 0) {
            std::fprintf(stderr, "media_replay: %s holds no file: nothing was tested\n",
                         root.c_str());
            status = 1;
        }
        total += files;
    }
    std::printf("media_replay: %zu files replayed in all\n", total);
    return total > 0 ? status : 1;
}
