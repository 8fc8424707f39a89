// What the fuzzers and the corpus replay run on one input. Every parser is
// reached through the parser table, so a new parser is fuzzed and replayed
// as soon as it is in the table.
#pragma once

#include "media/parsers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velloran::fuzz {

// Every parser of `kind` on the bytes, from the start and from an offset;
// aborts when a parser breaks the calling convention.
void parseFamily(media::MediaKind kind, const uint8_t* data, size_t size);

// The choice of a parser by content, as a scan makes it for any file. It runs
// parsers of every family, so it is a harness of its own: run with each
// family it would cost more than the family's own parsers.
void probe(const uint8_t* data, size_t size);

// Rewrites the tag of a file holding the bytes (in a private temporary
// folder) and reads it back; aborts when the audio after the tag is lost.
void rewriteTag(const uint8_t* data, size_t size);

}  // namespace velloran::fuzz
