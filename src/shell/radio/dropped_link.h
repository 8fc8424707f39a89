// What a text dropped on the drop window (or given to `velloran-cli radio
// add`) asks for: a station playlist link "...=NAME.pls" to download into
// the station folder as NAME.pls. The text comes from anywhere, so the link
// must be http or https and NAME must be a plain file name of that folder.
#pragma once

#include <string>
#include <string_view>

namespace velloran::shell {

// Longer dropped texts are no link anyone means; they are ignored.
inline constexpr size_t kDroppedTextMax = 8 * 1024;

enum class DroppedLinkStatus {
    Accepted,
    Ignored,    // empty, too long, or not ending in ".pls" (case-sensitive)
    NoTarget,   // no "=" to take the file name from
    BadScheme,  // not an http or https link
    BadName,    // the file name after the last "=" cannot be a station name
};

struct DroppedLink {
    DroppedLinkStatus status = DroppedLinkStatus::Ignored;
    std::string url;         // the text as dropped
    std::string targetName;  // the text after the last "=", a plain ".pls" name
    std::string message;     // why it was not accepted, for the user
    bool accepted() const { return status == DroppedLinkStatus::Accepted; }
};

// Separators, control characters and other bytes that cannot stand in a file
// name of the station folder are replaced by '_'; a name that is nothing but
// its ".pls" end, or one that starts with a dot, is refused.
DroppedLink acceptDroppedText(std::string_view text);

}  // namespace velloran::shell
