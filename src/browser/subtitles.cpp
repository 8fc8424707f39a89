/*
 * Builds the video list's subtitle cell: it checks the disk for each listed subtitle extension
 * beside the video and joins the extensions it finds.
 */
#include "browser/subtitles.h"

#include "platform/dir.h"

namespace velloran::browser {

std::string subtitleText(std::span<const std::string> extensions, const std::string& videoPath) {
    const size_t dot = videoPath.rfind('.');
    if (dot == std::string::npos) return {};
    const std::string base = videoPath.substr(0, dot + 1);
    std::string text;
    for (const std::string& ext : extensions) {
        if (ext.empty()) break;
        if (!platform::fileExists(base + ext)) continue;
        if (!text.empty()) text += ' ';
        // Only ASCII letters are upper-cased. If "srt" and then "ass" are found, the text is "SRT
        // ASS".
        for (char c : ext) text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text.empty() ? std::string("<N/A>") : text;
}

}  // namespace velloran::browser
