// Choosing a parser by content. The strongly-signed formats are tried first
// (stage 1), the loosely-signed ones (sync words anywhere) only after every
// strongly-signed parser failed (stage 2). Within a stage the group that the
// file's size suggests goes first; in stage 2 a file that opens as an MPEG
// stream goes to the MPEG video parser first, and a transport stream to it
// alone.
#include "media/extract.h"
#include "media/parsers.h"
#include "media/video/mpeg_transport.h"

#include <array>
#include <iterator>
#include <string_view>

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
constexpr size_t kLooseStage = 1;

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

// How an MPEG systems stream shows itself in the first bytes of a file.
enum class MpegStart { None, Program, Transport };

// Enough for three M2TS packets, the most the transport test looks at.
constexpr size_t kHeadBytes = 3 * kM2tsPacketSize;

// The loosely-signed audio parsers look for a frame sync anywhere in the
// first megabytes, and an MPEG video file holds such syncs: in its audio
// packets and by chance in its picture data. A file that opens as an MPEG
// stream is therefore offered to the MPEG video parser before them.
MpegStart mpegStart(MediaFile& file) {
    uint8_t head[kHeadBytes];
    const size_t n = file.readAt(0, head, sizeof head);
    const ByteReader b(head, n);
    using namespace std::string_view_literals;
    // A pack header or a sequence header (a program or an elementary stream),
    // or the RIFF form of a video CD track.
    if (b.matches(0, "\0\0\x01\xBA"sv) || b.matches(0, "\0\0\x01\xB3"sv) ||
        (b.matches(0, "RIFF") && b.matches(8, "CDXA")))
        return MpegStart::Program;
    // Transport packets, as the MPEG video parser itself tells them: at
    // least three whole packets, each headed by its sync byte.
    const size_t packet = transportPacketSize(b);
    if (packet != 0 && n >= 3 * packet) return MpegStart::Transport;
    return MpegStart::None;
}

}  // namespace

int ProbeMediaFile(MediaInfo* info, MediaFile* file, const char** parserName) {
    if (parserName) *parserName = nullptr;
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    uint64_t size = 0;
    if (!file->size(size)) return kParseReadError;
    const ResolvedStage* stages = resolvedStages();
    for (size_t s = 0; s < std::size(kStages); ++s) {
        const ResolvedStage& stage = stages[s];
        bool tried[kGroupCount] = {};
        Group first = sizeClass(size);
        if (s == kLooseStage) {
            const MpegStart mpeg = mpegStart(*file);
            if (mpeg != MpegStart::None) first = kVideo;
            // In a transport stream every 188 bytes carry a packet header, so
            // no audio frame or picture lies whole in the file: the sync words
            // that the other loosely-signed parsers would find there give
            // wrong values. Only the MPEG video parser reads the packets.
            if (mpeg == MpegStart::Transport) tried[kAudio] = tried[kImage] = true;
        }
        for (int pass = 0; pass < kGroupCount; ++pass) {
            int g = first;
            if (pass > 0) {
                g = 0;
                while (g < kGroupCount && tried[g]) ++g;
                if (g == kGroupCount) break;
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
