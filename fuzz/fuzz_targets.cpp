#include "fuzz_targets.h"

#include "media/audio/id3_writer.h"
#include "media/audio/mpeg_audio.h"
#include "media/extract.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unistd.h>

namespace velloran::fuzz {

namespace {

[[noreturn]] void fail(const char* what, const char* parser) {
    std::fprintf(stderr, "fuzz: %s (%s)\n", what, parser);
    std::abort();
}

// Every text of the record that GetMediaString serves, read from the fields:
// looking each key up by name would cost more than most parses.
static_assert(std::size(media::kMediaStringKeys) == 15, "a text of the record is not checked");

void checkText(const media::MediaText& text, const char* parser) {
    if (text && !platform::isValidUtf8(*text)) fail("invalid UTF-8 in the record", parser);
}

template <size_t N>
void checkText(const char (&text)[N], const char* parser) {
    const size_t length = strnlen(text, N);
    if (length == N) fail("text of the record not terminated", parser);
    if (!platform::isValidUtf8(std::string_view(text, length)))
        fail("invalid UTF-8 in the record", parser);
}

void checkRecord(const media::MediaInfo& info, const char* parser) {
    for (const media::MediaText* t :
         {&info.album, &info.audioCodec, &info.videoCodec, &info.channelType, &info.screenRatio,
          &info.artist, &info.genre, &info.title, &info.author, &info.year, &info.comment})
        checkText(*t, parser);
    if (info.exif) {
        checkText(info.exif->exifVersion, parser);
        checkText(info.exif->make, parser);
        checkText(info.exif->model, parser);
        checkText(info.exif->dateTime, parser);
    }
    if (info.formatName.size() > 11) fail("format name too long", parser);
}

}  // namespace

void parseFamily(media::MediaKind kind, const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const media::ParserEntry& p : media::allParsers()) {
        if (p.kind != kind || !p.parse) continue;
        for (int64_t start : {int64_t(0), int64_t(3)}) {
            media::MediaInfo info;
            media::InitMediaInfo(&info);
            media::MediaFile file(bytes);
            file.seek(uint64_t(start));
            int code = p.parse(&info, &file, start);
            if (code < -2 || code > 2) fail("return code out of range", p.name);
            if (file.tell() != uint64_t(start)) fail("file not left at the start offset", p.name);
            checkRecord(info, p.name);
            media::FreeMediaInfo(&info);
        }
    }
}

void probe(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    media::MediaInfo info;
    media::InitMediaInfo(&info);
    media::MediaFile file(bytes);
    const char* parser = nullptr;
    int code = media::ProbeMediaFile(&info, &file, &parser);
    if (code != 0 && code != -1) fail("probe code out of range", "ProbeMediaFile");
    if ((code == 0) != (parser != nullptr))
        fail("a parser named exactly on success", "ProbeMediaFile");
    if (file.tell() != 0) fail("file not left at the start", "ProbeMediaFile");
    checkRecord(info, parser ? parser : "ProbeMediaFile");
}

void rewriteTag(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        // The writer flushes every rewrite to disk; on a memory file system
        // (/dev/shm, unless TMPDIR names another folder) that costs nothing,
        // so an input costs its parsing and writing rather than a disk's
        // flush. The writer itself is the product's, flushes included.
        std::filesystem::path base = std::filesystem::temp_directory_path();
        if (!std::getenv("TMPDIR") && access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
        std::string f = (base / ("velloran-fuzz-" + std::to_string(getpid()))).string();
        static std::string removed;
        removed = f;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        std::filesystem::create_directories(f + "/root");
        // The writer's records of writes in progress go below it.
        setenv("VELLORAN_PLATFORM_ROOT", (f + "/root").c_str(), 1);
        return f;
    }();
    const std::string path = folder + "/input.mp3";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        // Without the input on disk (a full /dev/shm) nothing below means
        // anything: stop with the reason rather than report a false finding.
        if (!out.flush()) fail("the input file could not be written", path.c_str());
    }
    media::MediaInfo info;
    media::InitMediaInfo(&info);
    info.title = "T\xC3\xADtulo";
    info.comment = "\xE2\x99\xAB";
    info.year = "2024";
    int code = media::WriteId3v2Tag(&info, path);
    if (code != 0 && code != -1 && code != -2 && code != 1 && code != 2)
        fail("writer code", "WriteId3v2Tag");
    std::ifstream in(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (code == 0) {
        // The new file is a tag followed by the old bytes: all of them when
        // the file had no tag, all but an ID3v1 block that led it.
        std::string_view old(reinterpret_cast<const char*>(data), size);
        if (after.size() < 10 || after.compare(0, 3, "ID3") != 0) fail("no tag written", "");
        std::string_view kept;
        if (size <= 13 || (!old.starts_with("ID3") && !old.starts_with("TAG")))
            kept = old;
        else if (old.starts_with("TAG") && size >= 128)
            kept = old.substr(128);
        else if (old.starts_with("ID3"))  // everything after the old tag
            kept =
                old.substr(size_t(10 +
                                  (uint32_t(old[6] & 0x7F) << 21 | uint32_t(old[7] & 0x7F) << 14 |
                                   uint32_t(old[8] & 0x7F) << 7 | uint32_t(old[9] & 0x7F)) +
                                  ((old[5] & 0x10) && old[3] == 4 ? 10 : 0)));
        if (!std::string_view(after).ends_with(kept)) fail("audio lost", "WriteId3v2Tag");
        media::MediaInfo back;
        media::InitMediaInfo(&back);
        media::MediaFile file(after);
        media::ParseMpegAudio(&back, &file, 0);
        if (!back.title || *back.title != *info.title) fail("title not read back", "");
    } else if (after != std::string_view(reinterpret_cast<const char*>(data), size)) {
        fail("a failed write changed the file", "WriteId3v2Tag");
    }
}

}  // namespace velloran::fuzz
