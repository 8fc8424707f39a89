/*
 * Maps column keys to their configuration key names and gives each media kind two key orders: the
 * display order of its list columns and the order in which a title is matched back to a key.
 * ColumnTitles holds one title per key, filled from the media files texts. sourceOf searches those
 * titles in the kind's test order, so when two keys carry the same title, the earlier key in that
 * order wins.
 */
#include "browser/columns.h"

#include "browser/browse_kind.h"
#include "app/configuration.h"

namespace velloran::browser {

namespace {

// Indexed by ColumnKey value, so the entries must stay in the key order and number
// kColumnKeyCount.
constexpr const char* kKeyNames[kColumnKeyCount] = {
    "Video_Videoname",  "Video_Totaltime",  "Video_Subtitle",    "Video_Bitrate",
    "Video_Resoultion", "Video_Owner",      "Video_Comments",    "Video_Filename",
    "Audio_Trackname",  "Audio_Genre",      "Audio_Artist",      "Audio_Album",
    "Audio_Bitrate",    "Audio_Owner",      "Audio_Year",        "Audio_Playlist",
    "Audio_Comments",   "Audio_Filename",   "Image_Imagename",   "Image_Album",
    "Image_Resolution", "Image_Colordepth", "Image_Datecreated", "Image_Comments",
    "Image_Owner",      "Image_Filename",
};

constexpr ColumnKey kVideoDisplay[] = {kVideoVideoname, kVideoTotaltime,  kVideoSubtitle,
                                       kVideoBitrate,   kVideoResoultion, kVideoOwner,
                                       kVideoComments,  kVideoFilename};
constexpr ColumnKey kAudioDisplay[] = {kAudioTrackname, kAudioGenre,   kAudioArtist, kAudioAlbum,
                                       kAudioBitrate,   kAudioOwner,   kAudioYear,   kAudioPlaylist,
                                       kAudioComments,  kAudioFilename};
constexpr ColumnKey kImageDisplay[] = {kImageImagename,  kImageAlbum,       kImageResolution,
                                       kImageColordepth, kImageDatecreated, kImageComments,
                                       kImageOwner,      kImageFilename};

// Same keys as the display order but a different sequence; the sequence decides which key sourceOf
// returns when titles repeat.
constexpr ColumnKey kVideoTests[] = {kVideoVideoname, kVideoBitrate, kVideoResoultion,
                                     kVideoTotaltime, kVideoOwner,   kVideoComments,
                                     kVideoFilename,  kVideoSubtitle};
constexpr ColumnKey kImageTests[] = {kImageImagename,   kImageAlbum,      kImageOwner,
                                     kImageDatecreated, kImageResolution, kImageComments,
                                     kImageColordepth,  kImageFilename};

}  // namespace

const char* columnKeyName(ColumnKey key) {
    // A key outside the table gives the empty string instead of reading past it.
    return key >= 0 && key < kColumnKeyCount ? kKeyNames[key] : "";
}

std::span<const ColumnKey> displayColumns(int kind) {
    switch (kind) {
        case kKindMovie:
            return kVideoDisplay;
        case kKindMusic:
            return kAudioDisplay;
        case kKindPhoto:
            return kImageDisplay;
        default:
            // kKindOnline, kKindNone and any other value have no columns and get an empty span.
            return {};
    }
}

std::span<const ColumnKey> sourceTestOrder(int kind) {
    switch (kind) {
        case kKindMovie:
            return kVideoTests;
        case kKindMusic:
            return kAudioDisplay;  // audio tests in display order
        case kKindPhoto:
            return kImageTests;
        default:
            return {};
    }
}

ColumnTitles::ColumnTitles() {
    titles_.fill(app::kMissingText);
}

ColumnTitles::ColumnTitles(const app::MediaFilesTexts& texts) {
    // Each text list is copied onto consecutive keys from the kind's first key in kKeyNames order:
    // audioColumns[1] lands on kAudioGenre. A list longer than the kind's keys would run into the
    // next kind's keys.
    for (size_t i = 0; i < texts.videoColumns.size(); ++i)
        titles_[kVideoVideoname + i] = texts.videoColumns[i];
    for (size_t i = 0; i < texts.audioColumns.size(); ++i)
        titles_[kAudioTrackname + i] = texts.audioColumns[i];
    for (size_t i = 0; i < texts.imageColumns.size(); ++i)
        titles_[kImageImagename + i] = texts.imageColumns[i];
}

std::optional<ColumnKey> ColumnTitles::sourceOf(int kind, const std::string& title) const {
    // The first key in test order whose title equals the text exactly. An unknown kind, or a title
    // that no key carries, gives nullopt.
    for (ColumnKey key : sourceTestOrder(kind)) {
        if (titles_[key] == title) return key;
    }
    return std::nullopt;
}

}  // namespace velloran::browser
