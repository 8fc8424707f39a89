// Choosing a parser by content. The strongly-signed formats are tried first
// (stage 1), the loosely-signed ones (sync words anywhere) only after every
// strongly-signed parser failed (stage 2). Within a stage the group that the
// file's size suggests goes first.
#include "media/extract.h"
#include "media/parsers.h"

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

}  // namespace

int ProbeMediaFile(MediaInfo* info, MediaFile* file, const char** parserName) {
    if (parserName) *parserName = nullptr;
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    uint64_t size = 0;
    if (!file->size(size)) return kParseReadError;
    const Group first = sizeClass(size);
    for (const Stage& stage : kStages) {
        bool tried[kGroupCount] = {};
        for (int pass = 0; pass < kGroupCount; ++pass) {
            int g = first;
            if (pass > 0) {
                g = 0;
                while (g < kGroupCount && tried[g]) ++g;
            }
            tried[g] = true;
            for (const char* name : stage.groups[g]) {
                if (!name) break;
                const ParserEntry* p = findParser(name);
                if (!p || !p->parse) continue;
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
