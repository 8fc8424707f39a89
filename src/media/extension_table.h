// The extension rows of the extraction entries (internal to src/media).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velloran::media {

struct ExtensionRow {
    const char* extensions[8];  // with the dot; unused entries null
    const char* parser;         // a name of the parser table
    const char* failureText;
};

// The first row listing `extension` (case-insensitive), or null.
const ExtensionRow* findExtensionRow(std::span<const ExtensionRow> rows,
                                     std::string_view extension);

// The name after the last separator (all of it when there is none).
std::string_view fileNameOf(std::string_view path);

// Every double quote replaced by a single quote, cut to `maxChars` characters.
std::string quoteReplaced(std::string_view text, size_t maxChars);
// Cut to `maxChars` characters, nothing replaced.
std::string cutChars(std::string_view text, size_t maxChars);

}  // namespace velloran::media
