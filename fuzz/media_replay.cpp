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

int main(int argc, char** argv) {
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path root(argv[i]);
        std::error_code ec;
        if (fs::is_regular_file(root, ec)) {
            replay(root);
            ++files;
            continue;
        }
        if (!fs::is_directory(root, ec)) continue;  // an optional folder that is not there
        std::vector<fs::path> paths;
        for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
            if (e.is_regular_file()) paths.push_back(e.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            replay(path);
            ++files;
        }
    }
    std::printf("media_replay: %zu files replayed\n", files);
    return files > 0 ? 0 : 1;
}
