// Writing the managed ID3v2 frames (genre, album, artist, title, comment,
// year) into an MP3 file. The file is rewritten beside itself and renamed
// over the original, so a failure at any step leaves the original untouched;
// a tag the writer does not fully understand, or a file whose replacement
// would lose something, is refused and left as it is.
#pragma once

#include "media/media_info.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velloran::media {

// Steps at which a write can fail; tests inject a failure at each.
enum class TagWriteStep {
    OpenSource,
    ReadHead,
    CreateTemp,
    WriteTag,
    CopyAudio,
    Commit,
};

// Returns true to make that step fail (tests only; null in normal use).
using TagWriteFault = std::function<bool(TagWriteStep)>;

// The managed fields, as bits of TagWriteRequest::fields.
enum TagFieldBits : unsigned {
    kTagGenre = 1u << 0,
    kTagAlbum = 1u << 1,
    kTagArtist = 1u << 2,
    kTagTitle = 1u << 3,
    kTagComment = 1u << 4,
    kTagYear = 1u << 5,
    kAllTagFields = (1u << 6) - 1,
};

struct TagWriteRequest {
    // The fields this write changes. For each of them, a null value removes
    // its frames, and a value is written in the frame of the tag's own
    // version, unless it equals what the tag reads as now: then its frames
    // stay as they are. Every frame of another field, and every frame the
    // writer does not manage, is copied byte for byte.
    unsigned fields = kAllTagFields;
    TagWriteFault fault;
};

// Why a write did not happen. Every refusal and failure leaves the file
// byte-identical; the code WriteId3v2Tag returns is given with each.
enum class TagWriteProblem {
    None,
    NoRecord,          // -1: no record was given
    NotAYear,          // -1: the year is not a year (isId3Year)
    CannotRead,        // -1: the file cannot be opened or read
    NotAFile,          // -1: the path names a folder or a device, not a file
    NotWritable,       // -1: the user may not write to the file
    SeveralLinks,      //  1: the file has more than one name (hard links); a
                       //     replacement would leave the other names with the
                       //     old tag, so the file is left alone
    UnsupportedTag,    //  1: the tag's header uses a version, a flag or an
                       //     extended header this writer does not know
    DamagedTag,        //  1: a size or frame of the tag contradicts the file;
                       //     rewriting it would mean guessing
    TagTooLarge,       //  1: the tag (or a value) exceeds what ID3v2 can hold
                       //     or what the writer handles (named caps)
    CannotCreateCopy,  // -2: the new copy cannot be created beside the file
                       //     (read-only folder, no space)
    WriteFailed,       // -2: writing the copy or renaming it failed
    FileChanged,       //  1: another program replaced or changed the file
                       //     while the tag was written; the copy was dropped
    OwnerNotKept,      //  1: the copy could not be given the file's owner
                       //     and group (the file belongs to another user)
    OutOfMemory,       //  2
};

struct TagWriteReport {
    TagWriteProblem problem = TagWriteProblem::None;
    std::string reason;  // in words, for the user (empty on success)
};

// Rewrites the tag of the file at `path` (symbolic links are followed).
// Returns 0 when written, -1, -2, 1 or 2 as listed with TagWriteProblem; the
// report, when given, says which and why.
int WriteId3v2Tag(const MediaInfo* info, const std::string& path, const TagWriteRequest& request,
                  TagWriteReport* report = nullptr);

// The fields the record sets (as bits of TagWriteRequest::fields).
unsigned tagFieldsSet(const MediaInfo& info);

// The fields the record sets; a field it leaves null keeps the file's own
// frames. The codes as above.
int WriteId3v2Tag(const MediaInfo* info, const std::string& path,
                  const TagWriteFault& fault = nullptr);

// Appends the managed frames to `out` for tag version 2, 3 or 4 (comments in
// English); returns the offset after the last frame (`offset` + the bytes
// appended).
uint64_t WriteId3v2Frames(std::string& out, uint64_t offset, const MediaInfo* info, int version);

// A year as the year frames hold it: four digits.
bool isId3Year(std::string_view text);

}  // namespace velloran::media
