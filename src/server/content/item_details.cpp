/*
 * Works out what a player is told about a served file: a MIME type from the extension, a DLNA
 * profile from type and picture size, a protocolInfo string built from both, and size, time, tags,
 * length and bit rate read from the file with the media parsers. readItemDetails does the reading
 * and sets the profile last, once width and height are known. DetailsCache keeps its results per
 * content key and calls readItemDetails again only when the file's size or modification time
 * differs from what was stored.
 */
#include "server/content/item_details.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "media/extract.h"
#include "media/media_file.h"
#include "media/media_info.h"
#include "platform/text.h"

namespace velloran::server {

namespace {

struct MimeEntry {
    const char* extension;
    const char* mime;
};
// Searched in order by a linear scan; an extension must already be lower case to match, and one
// that is not listed falls to the octet-stream default.
constexpr MimeEntry kMimeTypes[] = {
    {"mp3", "audio/mpeg"},
    {"wma", "audio/x-ms-wma"},
    {"wav", "audio/wav"},
    {"aif", "audio/aiff"},
    {"aiff", "audio/aiff"},
    {"ogg", "audio/ogg"},
    {"ac3", "audio/vnd.dolby.dd-raw"},
    {"aac", "audio/aac"},
    {"lpcm", "audio/L16"},
    {"m3u", "audio/mpegurl"},
    {"pls", "audio/x-scpls"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpe", "video/mpeg"},
    {"m2v", "video/mpeg"},
    {"vob", "video/mpeg"},
    {"dat", "video/mpeg"},
    {"ts", "video/mp2t"},
    {"avi", "video/x-msvideo"},
    {"divx", "video/x-msvideo"},
    {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"wmv", "video/x-ms-wmv"},
    {"asf", "video/x-ms-asf"},
    {"rm", "application/vnd.rn-realmedia"},
    {"rmvb", "application/vnd.rn-realmedia"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"jp2", "image/jp2"},
    {"j2k", "image/jp2"},
};

}  // namespace

std::string mimeTypeOf(const std::string& path) {
    // Only a dot after the last slash starts an extension: "/media/disc.1/track" has none, while
    // "/music/Song.MP3" gives "mp3" after lowering, and so "audio/mpeg".
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = platform::toLowerAscii(path.substr(dot + 1));
        for (const auto& entry : kMimeTypes)
            if (ext == entry.extension) return entry.mime;
    }
    return "application/octet-stream";
}

std::string dlnaProfileOf(const std::string& mime, uint32_t width, uint32_t height) {
    if (mime == "audio/mpeg") return "MP3";
    if (mime == "audio/x-ms-wma") return "WMABASE";
    if (mime == "audio/L16") return "LPCM";
    // An unknown size counts as large; otherwise the smallest box that holds the picture wins, so
    // 800x600 is JPEG_MED and 5000x3000 gets no profile.
    if (mime == "image/jpeg") {
        if (width == 0 || height == 0) return "JPEG_LRG";
        if (width <= 640 && height <= 480) return "JPEG_SM";
        if (width <= 1024 && height <= 768) return "JPEG_MED";
        if (width <= 4096 && height <= 4096) return "JPEG_LRG";
        return "";
    }
    if (mime == "image/png") return width <= 4096 && height <= 4096 ? "PNG_LRG" : "";
    if (mime == "image/gif") return width <= 1600 && height <= 1200 ? "GIF_LRG" : "";
    return "";
}

std::string protocolInfoOf(const std::string& mime, const std::string& profile) {
    // Seeking by byte range (OP=01), streaming or interactive transfer, DLNA 1.5.
    const bool picture = mime.rfind("image/", 0) == 0;
    std::string fourth = "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=";
    fourth += picture ? "00D00000000000000000000000000000" : "01700000000000000000000000000000";
    // The profile goes in front, so for an MP3 the result begins
    // "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;". Pictures get the other flags value.
    if (!profile.empty()) fourth = "DLNA.ORG_PN=" + profile + ";" + fourth;
    return "http-get:*:" + mime + ":" + fourth;
}

ItemDetails readItemDetails(const std::string& path, MediaKind kind) {
    ItemDetails d;
    d.mime = mimeTypeOf(path);
    // Opened without blocking, and only a regular file is read: a named pipe
    // that took the place of a catalogued file must not hang the server.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened, or is not regular, comes back with readable false, only the
    // MIME type set and no profile.
    if (fd < 0) return d;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return d;
    d.readable = true;
    d.size = uint64_t(st.st_size);
    d.modified = int64_t(st.st_mtime);

    media::MediaInfo info;
    media::MediaFile file;
    // If the parser state cannot be set up or the file cannot be opened, size and time are kept
    // but there are no tags and no length.
    if (media::InitMediaInfo(&info) != 0 || !file.open(path)) return d;
    // Starting from not-this-format sends anything but an audio item with an extension straight to
    // the general probe.
    int rc = media::kParseNotThisFormat;
    if (kind == MediaKind::Audio) {
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos)
            rc = media::ParseAudioByExtension(&info, &file, 0, std::string_view(path).substr(dot));
    }
    if (rc != media::kParseOk) {
        // The parser state is freed and set up again, so the probe starts clean of whatever the
        // extension parser filled in.
        media::FreeMediaInfo(&info);
        media::InitMediaInfo(&info);
        rc = media::ProbeMediaFile(&info, &file);
    }
    if (rc == media::kParseOk) {
        auto text = [&](const char* key) {
            const char* v = media::GetMediaString(&info, key);
            return v ? platform::toValidUtf8(v) : std::string();
        };
        d.title = text("TITLE");
        d.artist = text("ARTIST");
        d.album = text("ALBUM");
        d.genre = text("GENRE");
        d.width = info.width;
        d.height = info.height;
        d.sampleRate = info.sampleRate;
        d.channels = info.channels;
        const uint32_t kbits = info.bitrate;
        if (kbits > 0) d.bytesPerSecond = kbits * 1000 / 8;
        // Length comes from the bit rate, then from the parser's own length where that is over a
        // second longer or the estimate is missing. Example: 4,000,000 bytes at 128 kbit/s give
        // 250 s and 16000 bytes per second; a stated 300 s replaces that, a stated 250.5 s does
        // not.
        double seconds = kbits > 0 ? double(d.size) * 8.0 / (double(kbits) * 1000.0) : 0.0;
        if (info.lengthSeconds > 0 && double(info.lengthSeconds) > seconds + 1.0)
            seconds = info.lengthSeconds;
        else if (info.lengthSeconds > 0 && seconds == 0.0)
            seconds = info.lengthSeconds;
        d.seconds = seconds;
    }
    media::FreeMediaInfo(&info);
    d.dlnaProfile = dlnaProfileOf(d.mime, d.width, d.height);
    return d;
}

const ItemDetails& DetailsCache::get(uint64_t key, const std::string& path, MediaKind kind) {
    struct stat st {};
    const bool present = ::stat(path.c_str(), &st) == 0;
    // A stored entry is reused only while the file exists and its size and modification time
    // match; a missing file is read again on every call and stored with readable false.
    auto it = entries_.find(key);
    if (it != entries_.end() && present && it->second.size == uint64_t(st.st_size) &&
        it->second.modified == int64_t(st.st_mtime))
        return it->second;
    // At the limit the whole map is dropped rather than one entry, so a reference returned by an
    // earlier call stops holding once a later call clears the map.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    return entries_[key] = readItemDetails(path, kind);
}

}  // namespace velloran::server
