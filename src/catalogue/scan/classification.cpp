/*
 * Classifies files by extension alone. A fixed table maps dotted extensions to a row kind and is
 * compared without regard to letter case. A separate list names the picture types a folder's
 * picture playlist holds. fileExtension cuts the text that classifyExtension and the playlist
 * tests take, and fileTitle derives a lower-case, length-limited title from a name.
 */
#include "catalogue/scan/classification.h"

#include "platform/text.h"

#include <array>

namespace velloran::catalogue::scan {

namespace {

struct ExtensionKind {
    std::string_view extension;
    FileKind kind;
};

// The order matters only for documentation: every extension appears once.
constexpr std::array<ExtensionKind, 35> kTable{{
    {".mp3", FileKind::AudioTagged}, {".wma", FileKind::AudioTagged},
    {".wav", FileKind::AudioByName}, {".lpcm", FileKind::AudioByName},
    {".aif", FileKind::AudioByName}, {".aiff", FileKind::AudioByName},
    {".mpa", FileKind::AudioByName}, {".mp1", FileKind::AudioByName},
    {".mp2", FileKind::AudioByName}, {".m3u", FileKind::AudioByName},
    {".pls", FileKind::AudioByName}, {".rmp", FileKind::AudioByName},
    {".ogg", FileKind::AudioByName}, {".mpeg2", FileKind::Video},
    {".m2v", FileKind::Video},       {".mpg", FileKind::Video},
    {".m1v", FileKind::Video},       {".wmv", FileKind::Video},
    {".mpeg", FileKind::Video},      {".vob", FileKind::Video},
    {".dat", FileKind::Video},       {".mp4", FileKind::Video},
    {".avi", FileKind::Video},       {".asx", FileKind::Video},
    {".jpg", FileKind::Picture},     {".jpe", FileKind::Picture},
    {".jpeg", FileKind::Picture},    {".gif", FileKind::Picture},
    {".bmp", FileKind::Picture},     {".tif", FileKind::Picture},
    {".tiff", FileKind::Picture},    {".png", FileKind::Picture},
    {".jp2", FileKind::Picture},     {".jpc", FileKind::Picture},
    {".j2k", FileKind::Picture},
}};

constexpr std::array<std::string_view, 12> kPicturePlaylist{".jpg",  ".jpe", ".jpeg", ".jpeg2000",
                                                            ".bmp",  ".gif", ".png",  ".tif",
                                                            ".tiff", ".jp2", ".jpc",  ".j2k"};

}  // namespace

std::string_view fileExtension(std::string_view name) {
    // The last dot wins: "a.b.mp3" gives ".mp3", and ".hidden" gives the whole name.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot);
}

FileKind classifyExtension(std::string_view extension) {
    // Rejects any extension shorter than 2 or longer than 6 characters, dot included, without a
    // lookup, e.g. "." or ".jpeg2000". The longest table entry, ".mpeg2", is 6.
    if (extension.size() < 2 || extension.size() > 6) return FileKind::None;
    // A linear search over the 35 entries; the first case-insensitive match returns its kind.
    for (const auto& e : kTable) {
        if (platform::equalsIgnoreCase(extension, e.extension)) return e.kind;
    }
    return FileKind::None;
}

bool isPlaylistExtension(std::string_view extension) {
    return platform::equalsIgnoreCase(extension, ".m3u") ||
           platform::equalsIgnoreCase(extension, ".pls");
}

bool isPicturePlaylistExtension(std::string_view extension) {
    // The table is compared with the extension lowered; the lowering of
    // non-ASCII letters cannot make an ASCII table entry match.
    for (auto e : kPicturePlaylist) {
        if (platform::equalsIgnoreCase(extension, e)) return true;
    }
    return false;
}

std::string fileTitle(std::string_view name) {
    // The limit counts UTF-16 code units, not UTF-8 bytes: a name of 80 units becomes 78, and one
    // of 79 stays whole.
    std::u16string wide = platform::utf8ToUtf16(platform::toLower(name));
    if (wide.size() >= 80) {
        // When the 78th unit is the first half of a surrogate pair it is dropped as well, leaving
        // 77 units.
        wide.resize(78);
        // Never leave half of a surrogate pair behind.
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
    }
    return platform::utf16ToUtf8(wide);
}

}  // namespace velloran::catalogue::scan
