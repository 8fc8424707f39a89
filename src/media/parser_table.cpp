#include "media/parsers.h"

#include "media/audio/ac3.h"
#include "media/audio/aiff.h"
#include "media/audio/asf.h"
#include "media/audio/mpeg_audio.h"
#include "media/audio/ogg.h"
#include "media/audio/wav.h"
#include "media/image/bmp.h"
#include "media/image/gif.h"
#include "media/image/jp2.h"
#include "media/image/jpeg.h"
#include "media/image/png.h"
#include "media/image/tiff.h"
#include "media/video/avi.h"
#include "media/video/mov.h"
#include "media/video/mpeg_video.h"
#include "media/video/real_media.h"

#include <string_view>

namespace velloran::media {

namespace {

// Every format parser, by the name the entries, the probe and the tools use.
// A family without its parser yet has a null function: the entries then
// report their failure text for it and the probe passes over it.
constexpr ParserEntry kParsers[] = {
    {"ParseMpegAudio", ParseMpegAudio, MediaKind::Audio},
    {"ParseWav", ParseWav, MediaKind::Audio},
    {"ParseAiff", ParseAiff, MediaKind::Audio},
    {"ParseAc3", ParseAc3, MediaKind::Audio},
    {"ParseOgg", ParseOgg, MediaKind::Audio},
    {"ParseAsf", ParseAsf, MediaKind::Audio},
    {"ParseWma", ParseWma, MediaKind::Audio},
    {"ParseWmv", ParseWmv, MediaKind::Video},
    {"ParseJpeg", ParseJpeg, MediaKind::Image},
    {"ParseJp2", ParseJp2, MediaKind::Image},
    {"ParseGif", ParseGif, MediaKind::Image},
    {"ParsePng", ParsePng, MediaKind::Image},
    {"ParseBmp", ParseBmp, MediaKind::Image},
    {"ParseTiff", ParseTiff, MediaKind::Image},
    {"ParseAvi", ParseAvi, MediaKind::Video},
    {"ParseMpegVideo", ParseMpegVideo, MediaKind::Video},
    {"ParseMov", ParseMov, MediaKind::Video},
    {"ParseRealMedia", ParseRealMedia, MediaKind::Video},
};

}  // namespace

std::span<const ParserEntry> allParsers() {
    return kParsers;
}

const ParserEntry* findParser(std::string_view name) {
    for (const ParserEntry& p : kParsers) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

int runParser(std::string_view name, MediaInfo* info, MediaFile* file, int64_t start) {
    const ParserEntry* p = findParser(name);
    if (!p || !p->parse) return kParseNotThisFormat;
    return p->parse(info, file, start);
}

}  // namespace velloran::media
