/*
 * Checks a dropped text step by step and fills a DroppedLink with the first refusal that applies,
 * or with the URL as dropped and the file name taken after its last '='.
 */
#include "shell/radio/dropped_link.h"

#include "platform/text.h"
#include "shell/radio/station_list.h"

namespace velloran::shell {

namespace {

constexpr std::string_view kExtension = ".pls";

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

DroppedLink refuse(DroppedLinkStatus status, std::string_view text, std::string message) {
    DroppedLink link;
    link.status = status;
    link.url = std::string(text);
    link.message = std::move(message);
    return link;
}

}  // namespace

DroppedLink acceptDroppedText(std::string_view text) {
    // Oversized texts keep no url, so a huge drop is not copied into the result.
    if (text.empty()) return refuse(DroppedLinkStatus::Ignored, {}, "The dropped text is empty.");
    if (text.size() > kDroppedTextMax)
        return refuse(DroppedLinkStatus::Ignored, {},
                      "The dropped text is too long to be a station link.");
    if (text.size() < kExtension.size() ||
        text.substr(text.size() - kExtension.size()) != kExtension)
        return refuse(DroppedLinkStatus::Ignored, text,
                      "Not a station playlist link: the link must end in \".pls\".");
    const size_t equals = text.rfind('=');
    if (equals == std::string_view::npos)
        return refuse(DroppedLinkStatus::NoTarget, text,
                      "The link names no playlist file (no \"=\" before the file name).");
    if (!startsWithIgnoreCase(text, "http://") && !startsWithIgnoreCase(text, "https://"))
        return refuse(DroppedLinkStatus::BadScheme, text,
                      "Only http and https links can be downloaded.");
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f)
            return refuse(DroppedLinkStatus::BadScheme, text,
                          "The link holds blanks or control characters.");
    }

    // The text ends in ".pls" and those bytes hold no '=', so the name has at least four bytes and
    // is never empty when front() reads it.
    std::string name = platform::toValidUtf8(text.substr(equals + 1));
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    if (name.size() == kExtension.size() || name.front() == '.' || !isPlainStationName(name))
        return refuse(DroppedLinkStatus::BadName, text,
                      "The link's file name \"" + name + "\" cannot name a station.");
    DroppedLink link;
    link.status = DroppedLinkStatus::Accepted;
    link.url = std::string(text);
    link.targetName = std::move(name);
    return link;
}

}  // namespace velloran::shell
