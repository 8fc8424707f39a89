// The video extraction entry.
#include "media/extension_table.h"
#include "media/extract.h"
#include "media/parsers.h"

#include "platform/text.h"

#include <cstdio>
#include <string>

namespace velloran::media {

namespace {

// ".aif" is listed here as well as in the audio rows, and ".asf" here goes to ParseWmv.
constexpr ExtensionRow kVideoRows[] = {
    {{".aif"}, "ParseAiff", "Is not a aif file"},
    {{".wmv", ".asf"}, "ParseWmv", "Is not a wmv file"},
    {{".avi"}, "ParseAvi", "Is not a avi file"},
    {{".mpeg", ".mpg", ".dat", ".m1v", ".m2v", ".mpeg2", ".vob"},
     "ParseMpegVideo",
     "Is not a mpeg file"},
    {{".rm", ".ram", ".rmvb"}, "ParseRealMedia", "Is not a rm file"},
    {{".mov", ".mp4"}, "ParseMov", "Is not a mov file"},
};

// The QuickTime codec the pages can show; any other is reported.
constexpr int32_t kMovSupportedVideoCodec = 9;

// Fallback for a file that was not parsed: 720 by 480 and no bitrate; ok and message are left as
// they were.
void fillUnknownSize(VideoSection& v) {
    v.width = 720;
    v.height = 480;
    v.bitrate = 0;
    v.resolution.set("720*480");
}

// Fills the single %s of `pattern` with `value`, using empty text for a null value; the result is
// cut to 255 bytes.
std::string formatted(const char* pattern, const char* value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value ? value : "");
    return text;
}

}  // namespace

const char* videoParserForExtension(std::string_view extension) {
    const ExtensionRow* row = findExtensionRow(kVideoRows, extension);
    return row ? row->parser : nullptr;
}

namespace {

void extractVideo(MediaFileInfo* out, const std::string& path, std::string_view extension) {
    if (!out) return;
    VideoSection& v = out->video;
    // Set first so that an unopened file, an unknown extension or a zero bitrate still shows a
    // duration.
    v.duration.set("0");
    std::string_view name = fileNameOf(path);
    MediaFile file;
    // An unopened file returns with only the duration set; the title and the other fields keep
    // their earlier values.
    if (!file.open(path)) return;
    const ExtensionRow* row = findExtensionRow(kVideoRows, extension);
    MediaInfo info;
    bool haveInfo = false;
    if (!row) {
        fillUnknownSize(v);
    } else {
        haveInfo = InitMediaInfo(&info) == kParseOk;
        int code = haveInfo ? runParser(row->parser, &info, &file, 0) : kParseNoMemory;
        if (code == kParseOk) {
            double bitrate = GetMediaNumber(&info, "BITRATE");
            // The bitrate is kept only from 1 up to just below 2^31, truncated; otherwise it is 0,
            // which also skips the duration.
            v.bitrate = bitrate >= 1 && bitrate < 2147483648.0 ? int32_t(bitrate) : 0;
            v.width = info.width;
            v.height = info.height;
            char res[64];
            std::snprintf(res, sizeof res, "%d*%d", int(info.width), int(info.height));
            v.resolution.set(res);
            const char* codec = GetMediaString(&info, "VIDEOCODEC");
            if (std::string_view(row->parser) == "ParseAvi") {
                v.ok = 1;
                v.message.set(formatted("Can not support %s video codec AVI file", codec));
            } else if (std::string_view(row->parser) == "ParseMov" &&
                       info.videoCodecId != kMovSupportedVideoCodec) {
                v.ok = 0;
                v.message.set(formatted("Can not support %s video codec mov file", codec));
            }
            uint64_t size = 0;
            if (v.bitrate > 0 && file.size(size)) {
                // Seconds from the file size and the bitrate in kbit/s: 15 000 000 bytes at 1000
                // kbit/s give 120 000 000 / 1 000 000 = 120 s; LENGTHPS replaces this when it is
                // not -1 and larger.
                uint64_t seconds = size * 8 / (uint64_t(v.bitrate) * 1000);
                double length = GetMediaNumber(&info, "LENGTHPS");
                if (length != -1 && length > double(seconds)) seconds = uint64_t(length);
                char duration[64];
                // Printed as hh:mm:ss, so 120 s gives 00:02:00; hours past 99 take more digits.
                std::snprintf(duration, sizeof duration, "%.2u:%.2u:%.2u", unsigned(seconds / 3600),
                              unsigned((seconds % 3600) / 60), unsigned(seconds % 60));
                v.duration.set(duration);
            }
        } else {
            v.ok = 0;
            v.message.set(row->failureText);
            fillUnknownSize(v);
        }
    }
    // The title is set on every path once the file is open.
    v.title.set(platform::toValidUtf8(name));
    if (haveInfo) FreeMediaInfo(&info);
}

}  // namespace

// An exception marks the video section as failed and is not passed on.
void ExtractVideoInfo(MediaFileInfo* out, const std::string& path, std::string_view extension) {
    try {
        extractVideo(out, path, extension);
    } catch (...) {
        if (out) out->video.ok = 0;
    }
}

}  // namespace velloran::media
