// The image extraction entry.
#include "media/extension_table.h"
#include "media/extract.h"
#include "media/parsers.h"

#include "platform/text.h"

#include <cstdio>

namespace velloran::media {

namespace {

constexpr ExtensionRow kImageRows[] = {
    {{".jpeg", ".jpg", ".jpe"}, "ParseJpeg", "Is not a jpg file"},
    {{".gif"}, "ParseGif", "Is not a jif file"},
    {{".png"}, "ParsePng", "Is not a png file"},
    {{".tiff", ".tif"}, "ParseTiff", "Is not a tiff file"},
    {{".bmp"}, "ParseBmp", "Is not a bmp file"},
    {{".jp2", ".j2k", ".jpc"}, "ParseJp2", "Is not a jp2 file"},
};

// Fallback when nothing was read: a 720 by 480 size, no depth and "<NULL>" as the date;
// resolution, ok and message stay as they were.
void fillUnknown(ImageSection& im) {
    im.width = 720;
    im.height = 480;
    im.depth = 0;
    im.dateTime.set("<NULL>");
}

}  // namespace

const char* imageParserForExtension(std::string_view extension) {
    const ExtensionRow* row = findExtensionRow(kImageRows, extension);
    return row ? row->parser : nullptr;
}

namespace {

void extractImage(MediaFileInfo* out, const std::string& path, std::string_view extension) {
    if (!out) return;
    ImageSection& im = out->image;
    std::string_view name = fileNameOf(path);
    MediaFile file;
    // A file that cannot be opened reaches the parser as a null file, which
    // ends as that parser's failure.
    MediaFile* opened = file.open(path) ? &file : nullptr;
    const ExtensionRow* row = findExtensionRow(kImageRows, extension);
    MediaInfo info;
    bool haveInfo = false;
    if (!row) {
        fillUnknown(im);
    } else {
        // When InitMediaInfo fails, the parser is skipped and the no-memory code takes the failure
        // branch; haveInfo keeps FreeMediaInfo away from an info that was never initialised.
        haveInfo = InitMediaInfo(&info) == kParseOk;
        int code = haveInfo ? runParser(row->parser, &info, opened, 0) : kParseNoMemory;
        if (code == kParseOk) {
            im.ok = 1;
            im.width = info.width;
            im.height = info.height;
            char res[64];
            // The resolution is text such as "640*480", with width and height cast to int.
            std::snprintf(res, sizeof res, "%d*%d", int(info.width), int(info.height));
            im.resolution.set(res);
            double depth = GetMediaNumber(&info, "DEPTH");
            // Only a depth above 0 and below 2^32 is converted, truncated; anything else, NaN
            // included, stores 0.
            im.depth = depth > 0 && depth < 4294967296.0 ? uint32_t(depth) : 0;
            const char* dt = GetMediaString(&info, "DATETIME");
            // A missing date gives empty text, unlike the "<NULL>" that fillUnknown sets.
            im.dateTime.set(dt ? platform::toValidUtf8(dt) : std::string());
        } else {
            im.ok = 0;
            im.message.set(row->failureText);
            fillUnknown(im);
        }
    }
    // The title is set on every path, including an unknown extension and a failed parse.
    im.title.set(platform::toValidUtf8(name));
    if (haveInfo) FreeMediaInfo(&info);
}

}  // namespace

// An exception marks the image section as failed and is not passed on.
void ExtractImageInfo(MediaFileInfo* out, const std::string& path, std::string_view extension) {
    try {
        extractImage(out, path, extension);
    } catch (...) {
        if (out) out->image.ok = 0;
    }
}

}  // namespace velloran::media
