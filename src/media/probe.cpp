// Choosing a parser by content. The strongly-signed formats are tried first
// (stage 1), the loosely-signed ones (sync words anywhere) only after every
// strongly-signed parser failed (stage 2). Within a stage the group that the
// file's size suggests goes first.
#include "media/extract.h"
#include "media/parsers.h"

#include <array>
#include <iterator>

namespace velloran::media {

namespace {

enum Group { kAudio = 0, kImage = 1, kVideo = 2, kGroupCount = 3 };

struct Stage {
    const char* groups[kGroupCount][5];  // parser names per group, null-ended
};

constexpr Stage kStages[] = {
    {{
        {"ParseWav", "ParseAiff", "ParseWma", "ParseOgg"},
        {"ParsePng", "ParseTiff", "ParseGif", "ParseBmp"},
        {"ParseAvi", "ParseWmv", "ParseMov", "ParseRealMedia"},
    }},
    {{
        {"ParseMpegAudio", "ParseAc3"},
        {"ParseJpeg", "ParseJp2"},
        {"ParseMpegVideo"},
    }},
};

constexpr uint64_t kImageClassBelow = 0x100000;  // 1 MiB
constexpr uint64_t kAudioClassBelow = 0xA00000;  // 10 MiB

Group sizeClass(uint64_t size) {
    if (size < kImageClassBelow) return kImage;
    if (size < kAudioClassBelow) return kAudio;
    return kVideo;
}

// The stages with every name resolved to its table entry, once: a scan
// probes every file it meets.
struct ResolvedStage {
    const ParserEntry* groups[kGroupCount][5] = {};  // null-ended
};

const ResolvedStage* resolvedStages() {
    static const auto resolved = [] {
        std::array<ResolvedStage, std::size(kStages)> out{};
        for (size_t s = 0; s < std::size(kStages); ++s) {
            for (int g = 0; g < kGroupCount; ++g) {
                size_t n = 0;
                for (const char* name : kStages[s].groups[g]) {
                    if (!name) break;
                    const ParserEntry* p = findParser(name);
                    if (p && p->parse) out[s].groups[g][n++] = p;
                }
            }
        }
        return out;
    }();
    return resolved.data();
}

}  // namespace

int ProbeMediaFile(MediaInfo* info, MediaFile* file, const char** parserName) {
    if (parserName) *parserName = nullptr;
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    uint64_t size = 0;
    if (!file->size(size)) return kParseReadError;
    const Group first = sizeClass(size);
    const ResolvedStage* stages = resolvedStages();
    for (size_t s = 0; s < std::size(kStages); ++s) {
        const ResolvedStage& stage = stages[s];
        bool tried[kGroupCount] = {};
        for (int pass = 0; pass < kGroupCount; ++pass) {
            int g = first;
            if (pass > 0) {
                g = 0;
                while (g < kGroupCount && tried[g]) ++g;
            }
            tried[g] = true;
            for (const ParserEntry* p : stage.groups[g]) {
                if (!p) break;
                if (!file->seek(0)) return kParseReadError;
                if (p->parse(info, file, 0) >= 0) {
                    if (parserName) *parserName = p->name;
                    return kParseOk;
                }
            }
        }
    }
    file->seek(0);
    return kParseNotThisFormat;
}

}  // namespace velloran::media
