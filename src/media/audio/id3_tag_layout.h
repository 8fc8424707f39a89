// What the tag writer learns from the file before it writes: the old tag's
// header, extended header and frames (where each lies and which field it
// holds), what the tag reads as now, and where the audio begins. Every header
// flag is read by the definition of the tag's own version; whatever is not
// fully understood makes the layout a refusal, never a guess.
#pragma once

#include "media/audio/id3_frames.h"
#include "media/media_file.h"
#include "media/media_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velloran::media::id3 {

struct OldFrame {
    uint64_t pos = 0;     // of its header, in the tag's bytes (see TagLayout::source)
    uint64_t length = 0;  // header and body
    std::optional<Field> field;
    // A comment frame with a description of its own (a player's private
    // note) or one that cannot be read: never taken for the comment.
    bool keepAlways = false;
    std::string language;  // a comment frame's language, when it is three letters
};

struct TagLayout {
    enum class Kind { None, Id3v2, LeadingId3v1 } kind = Kind::None;
    uint8_t version = 3;
    uint8_t revision = 0;
    uint8_t flags = 0;     // as the new tag's header carries them
    std::string extended;  // the extended header to write (may be empty)
    bool footer = false;
    bool unsynchronisedV4 = false;  // 2.4 frames must be written unsynchronised
    // The tag's bytes when they had to be restored in memory (an
    // unsynchronised 2.2 or 2.3 tag); frame positions then index this,
    // otherwise the file.
    std::optional<std::string> memory;
    std::vector<OldFrame> frames;
    uint64_t audioFrom = 0;  // the old file from here on follows the new tag
    MediaInfo current;       // the managed fields as the tag reads now
};

enum class LayoutResult { Ok, Unsupported, Damaged, TooLarge, ReadFailed, OutOfMemory };

// Reads the layout of the file's head. `reason` says in words why it is not Ok.
LayoutResult readTagLayout(MediaFile& in, uint64_t fileSize, TagLayout& out, std::string& reason);

// Reads `n` bytes at `pos` of the tag's bytes.
bool readTagBytes(const TagLayout& layout, MediaFile& in, uint64_t pos, size_t n, std::string& out);

}  // namespace velloran::media::id3
