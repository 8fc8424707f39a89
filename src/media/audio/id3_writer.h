// Writing the managed ID3v2 frames (genre, album, artist, title, comment,
// year) into an MP3 file. The file is rewritten beside itself and renamed
// over the original, so a failure at any step leaves the original untouched.
#pragma once

#include "media/media_info.h"

#include <cstdint>
#include <functional>
#include <string>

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

// Rewrites the tag of the file at `path` with the record's genre, album,
// artist, title, comment and year (a null field is not written: the file keeps its own frame).
// Returns 0, -1 (null record, or the file cannot be read), -2 (a read, write or rename failed; the
// original is untouched), 2 (out of memory).
int WriteId3v2Tag(const MediaInfo* info, const std::string& path,
                  const TagWriteFault& fault = nullptr);

// Appends the managed frames to `out` for tag version 3 or 4; returns the
// offset after the last frame (`offset` + the bytes appended).
uint64_t WriteId3v2Frames(std::string& out, uint64_t offset, const MediaInfo* info, int version);

}  // namespace velloran::media
