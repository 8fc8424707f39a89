// The parser calling convention and the one table of every format parser.
// The extraction entries, the probe, velloran-cli and the fuzzers all find
// parsers here: a new parser is one line in parser_table.cpp.
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velloran::media {

// (record, file, start offset). A start offset of 0 or less means the start
// of the file (and only then is signatureFound reset). Returns a kParse* code
// and leaves the file at the start offset.
using ParserFn = int (*)(MediaInfo* info, MediaFile* file, int64_t start);

enum class MediaKind { Audio, Video, Image };

struct ParserEntry {
    const char* name;  // the function's name, e.g. "ParseMpegAudio"
    ParserFn parse;    // null while that format has no parser yet
    MediaKind kind;
};

std::span<const ParserEntry> allParsers();
// The entry of that name, or null.
const ParserEntry* findParser(std::string_view name);

// Runs the named parser; a name without a parser gives kParseNotThisFormat.
int runParser(std::string_view name, MediaInfo* info, MediaFile* file, int64_t start);

}  // namespace velloran::media
