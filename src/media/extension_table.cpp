/*
 * Helpers shared by the extraction entries: a case-insensitive lookup of an extension in a row
 * table, the file-name part of a path, and cutting text to a count of UTF-8 characters.
 */
#include "media/extension_table.h"

#include "platform/text.h"

namespace velloran::media {

const ExtensionRow* findExtensionRow(std::span<const ExtensionRow> rows,
                                     std::string_view extension) {
    for (const ExtensionRow& row : rows) {
        // Rows are scanned in order, so an extension listed twice resolves to the earlier row;
        // null entries pad the fixed array.
        for (const char* e : row.extensions) {
            if (e && platform::equalsIgnoreCase(extension, e)) return &row;
        }
    }
    return nullptr;
}

std::string_view fileNameOf(std::string_view path) {
    size_t slash = path.find_last_of(platform::kPathSeparator);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

std::string cut(std::string_view text, size_t maxChars, bool replaceQuotes) {
    std::string out;
    out.reserve(text.size());
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool starts = (c & 0xC0) != 0x80;  // the first byte of a UTF-8 character
        // Counts character starts, so with maxChars 2 the text "aéb" keeps "aé": the break comes
        // at the start byte of b, after both bytes of é were copied.
        if (starts && chars++ == maxChars) break;
        out.push_back(replaceQuotes && c == '"' ? '\'' : char(c));
    }
    return out;
}

}  // namespace

std::string quoteReplaced(std::string_view text, size_t maxChars) {
    return cut(text, maxChars, true);
}

std::string cutChars(std::string_view text, size_t maxChars) {
    return cut(text, maxChars, false);
}

}  // namespace velloran::media
