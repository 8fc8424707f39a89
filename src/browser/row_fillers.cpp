// The row fillers: one file parsed, then its row made cell by cell and
// queued for the list in batches.
#include "browser/browse_kind.h"
#include "browser/list_fill.h"
#include "browser/subtitles.h"

#include "app/process_flags.h"
#include "media/extract.h"
#include "platform/text.h"

namespace velloran::browser {

namespace {

// An empty slot becomes media::kPlaceholderNA; this helper is used for the fields that cellText
// reads straight from a slot rather than through a getter.
template <size_t N>
std::string orNotAvailable(const media::TextSlot<N>& slot) {
    return slot.empty() ? std::string(media::kPlaceholderNA) : slot.text();
}

// Returns the text from the last dot anywhere in the path, dot included, so "/a.b/c" gives ".b/c";
// a path without a dot gives "".
std::string extensionOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace

void ListFill::AddAudioRow(const std::string& path, int row, const std::string* streamSource) {
    addRow(kKindMusic, path, row, streamSource);
}

void ListFill::AddVideoRow(const std::string& path, int row) {
    addRow(kKindMovie, path, row, nullptr);
}

void ListFill::AddImageRow(const std::string& path, int row) {
    addRow(kKindPhoto, path, row, nullptr);
}

// An unserved entry is listed without opening the file: its title is the file name and its comment
// is kEntryNotServed.
void ListFill::AddUnservedAudioRow(const std::string& path, int row) {
    addRow(kKindMusic, path, row, nullptr, true);
}

// Parses the file into the kind's section of info_, then builds one cell per list column through
// the titles' column mapping and queues the row. Any kind other than music, movie or photo lists
// nothing.
void ListFill::addRow(int kind, const std::string& path, int row, const std::string* streamSource,
                      bool unserved) {
    // A cancelled fill writes no more cells; it need not parse the file either.
    if (!fillGoesOn()) return;
    const std::string extension = extensionOf(path);
    // Each row starts from an empty section, so that a file that cannot be
    // opened never shows the previous file's values.
    switch (kind) {
        case kKindMusic:
            info_.audio = media::AudioSection{};
            if (unserved) {
                // The title is the part after the last '/' (or the whole path when there is none),
                // made valid UTF-8.
                const size_t slash = path.rfind('/');
                info_.audio.title.set(platform::toValidUtf8(
                    slash == std::string::npos ? path : path.substr(slash + 1)));
                info_.audio.comment.set(kEntryNotServed);
                break;
            }
            // An empty string_view means the entry has no stream source.
            media::ExtractAudioInfo(
                &info_, path, extension,
                streamSource ? std::string_view(*streamSource) : std::string_view());
            break;
        case kKindMovie:
            info_.video = media::VideoSection{};
            media::ExtractVideoInfo(&info_, path, extension);
            break;
        case kKindPhoto:
            info_.image = media::ImageSection{};
            media::ExtractImageInfo(&info_, path, extension);
            break;
        default:
            return;
    }
    // An exit request that arrives after parsing drops the row before any cell is built.
    if (app::ExitRequested.load() == 1) return;

    // The column count and titles are read from the sink for every row, so each row matches the
    // columns as they stand when the row is built.
    const int columns = list_.columnCount();
    ListRow cells{row, {}};
    cells.cells.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        if (!fillGoesOn()) return;
        const std::optional<ColumnKey> source = titles_.sourceOf(kind, list_.columnTitle(column));
        // If the first column maps to no key for this kind, the whole row is dropped; a later
        // unmapped column only gets an empty cell.
        if (column == 0 && !source) return;  // no first cell, no row
        cells.cells.push_back(source ? cellText(kind, *source, path) : std::string());
    }
    // With zero columns, nothing is queued.
    if (columns > 0) queueRow(std::move(cells));
}

void ListFill::queueRow(ListRow row) {
    batch_.push_back(std::move(row));
    // Flushes when the batch reaches kRowBatchRows rows, or when kRowBatchInterval has passed
    // since the last flush. The time is only checked as rows arrive, so a lone row waits in batch_
    // until another row comes or flushRows is called.
    if (batch_.size() >= kRowBatchRows ||
        std::chrono::steady_clock::now() - lastFlush_ >= kRowBatchInterval) {
        flushRows();
    }
}

void ListFill::flushRows() {
    std::lock_guard lock(cellMutex_);
    // The flush time is reset even for an empty or cancelled batch, so the interval restarts from
    // every call.
    lastFlush_ = std::chrono::steady_clock::now();
    if (batch_.empty()) return;
    // A cancelled fill throws the batch away instead of inserting it, and listed_ stays as it was.
    if (!fillGoesOn()) {
        batch_.clear();
        return;
    }
    // listed_ counts the rows handed to the sink, and the total is reported after each batch.
    listed_ += static_cast<int>(batch_.size());
    std::vector<ListRow> rows;
    // The swap leaves batch_ empty for the next rows and hands the whole batch to the sink in one
    // insertRows call.
    rows.swap(batch_);
    list_.insertRows(std::move(rows));
    list_.fillProgress(listed_);
}

// Reads info_ as the last addRow filled it. kind is not consulted, because each key belongs to one
// section.
std::string ListFill::cellText(int kind, ColumnKey key, const std::string& path) const {
    const media::AudioSection& a = info_.audio;
    const media::VideoSection& v = info_.video;
    const media::ImageSection& i = info_.image;
    (void)kind;
    switch (key) {
        case kAudioTrackname:
            return a.getTitle();
        case kAudioGenre:
            return a.getGenre();
        case kAudioArtist:
            return a.getArtist();
        case kAudioAlbum:
            return a.getAlbum();
        case kAudioBitrate:
            // Numeric fields are written in decimal.
            return std::to_string(a.getBitrate());
        case kAudioOwner:
            return orNotAvailable(a.slotC);
        case kAudioYear:
            return orNotAvailable(a.year);
        case kAudioPlaylist:
            return orNotAvailable(a.slotE);
        case kAudioComments:
            return a.getComment();
        case kAudioFilename:
            return path;

        case kVideoVideoname:
            return v.getTitle();
        case kVideoBitrate:
            return std::to_string(v.getBitrate());
        case kVideoResoultion:
            return v.getResolution();
        case kVideoTotaltime:
            return v.getDuration();
        case kVideoOwner:
            return orNotAvailable(v.slotA);
        case kVideoComments:
            return orNotAvailable(v.slotB);
        case kVideoFilename:
            return path;
        case kVideoSubtitle:
            // Checks the disk for subtitle files beside the video each time this cell is built.
            return subtitleText(texts_->subtitleExtensions, path);

        case kImageImagename:
            return i.getTitle();
        case kImageAlbum:
            return i.getSlotG();
        case kImageOwner:
            return orNotAvailable(i.slotF);
        case kImageDatecreated:
            return i.getDateTime();
        case kImageResolution:
            return i.getResolution();
        case kImageComments:
            return orNotAvailable(i.slotH);
        case kImageColordepth:
            return std::to_string(i.getDepth());
        case kImageFilename:
            return path;

        default:
            // A key with no case here yields an empty cell.
            return {};
    }
}

}  // namespace velloran::browser
