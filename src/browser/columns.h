// The file list's columns: their titles from the language file, the order in
// which each kind shows them, and the test order by which a row filler finds
// the value of a column from its title alone.
#pragma once

#include "app/media_files_texts.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace velloran::browser {

constexpr int kColumnWidth = 100;  // pixels, every column left-aligned

// One per language key of [MetaDataListTitle]; the key spells the value. Each
// kind's keys are in its display order.
enum ColumnKey : int {
    kVideoVideoname,
    kVideoTotaltime,
    kVideoSubtitle,
    kVideoBitrate,
    kVideoResoultion,
    kVideoOwner,
    kVideoComments,
    kVideoFilename,
    kAudioTrackname,
    kAudioGenre,
    kAudioArtist,
    kAudioAlbum,
    kAudioBitrate,
    kAudioOwner,
    kAudioYear,
    kAudioPlaylist,
    kAudioComments,
    kAudioFilename,
    kImageImagename,
    kImageAlbum,
    kImageResolution,
    kImageColordepth,
    kImageDatecreated,
    kImageComments,
    kImageOwner,
    kImageFilename,
    kColumnKeyCount
};

// The language key of a column ("Video_Videoname" ...).
const char* columnKeyName(ColumnKey key);

// The columns of a BrowseKind in display order (empty for kinds 0 and 4).
std::span<const ColumnKey> displayColumns(int kind);
// The order in which a row filler compares a column's title with the titles
// of the kind; the first equal title decides the value.
std::span<const ColumnKey> sourceTestOrder(int kind);

class ColumnTitles {
  public:
    // Every title "Can't find this string", as with a language file that
    // lacks the section.
    ColumnTitles();
    // The titles the application read from the language file.
    explicit ColumnTitles(const app::MediaFilesTexts& texts);

    const std::string& title(ColumnKey key) const { return titles_[key]; }
    void setTitle(ColumnKey key, std::string text) { titles_[key] = std::move(text); }

    // The source of a column titled `title` in a list of `kind`: the first
    // key in the kind's test order whose title equals it, exactly.
    std::optional<ColumnKey> sourceOf(int kind, const std::string& title) const;

  private:
    std::array<std::string, kColumnKeyCount> titles_;
};

}  // namespace velloran::browser
