/*
 * Maps a file list row's columns to the editor's tag fields by comparing each column title with
 * the titles of the known columns, then compares the user's edited texts with the shown ones to
 * build the write request. fromRow and fieldColumns both go through titledFieldOf, so a column
 * whose title matches no entry is ignored. tagChange marks each changed field in the bit mask and
 * sets a value only when the new text is not empty.
 */
#include "browser/metadata_edit.h"

#include "browser/browse_kind.h"
#include "media/audio/id3_writer.h"
#include "media/extract.h"
#include "platform/replace_check.h"

#include <optional>

namespace velloran::browser {

namespace {

// The editor's fields by column title, in the order in which a column's
// title is compared with them.
struct TitledField {
    ColumnKey key;
    std::optional<TagField> field;  // none: the file name
};
// A title that matches two entries resolves to the first one listed here; the file name entry has
// no field and stands for the path.
constexpr TitledField kTitled[] = {
    {kAudioTrackname, TagField::Title},  {kAudioGenre, TagField::Genre},
    {kAudioArtist, TagField::Artist},    {kAudioAlbum, TagField::Album},
    {kAudioComments, TagField::Comment}, {kAudioFilename, std::nullopt},
};

const TitledField* titledFieldOf(const ColumnTitles& titles, const std::string& title) {
    for (const TitledField& t : kTitled) {
        if (titles.title(t.key) == title) return &t;
    }
    return nullptr;
}

bool endsWithMp3(const std::string& path) {
    // A path shorter than ".mp3" cannot end in it.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Only ASCII letters are folded, so ".MP3" and ".Mp3" both pass.
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".mp3";
}

}  // namespace

bool canEditTags(const std::string& path) {
    // Empty paths and anything with a URL scheme are refused before the file system is touched.
    if (path.empty() || path.find("://") != std::string::npos) return false;
    return endsWithMp3(path) && platform::isRegularFile(path);
}

MetadataEdit MetadataEdit::fromRow(const ColumnTitles& titles,
                                   const std::vector<std::string>& columnTitles,
                                   const std::vector<std::string>& cells) {
    MetadataEdit edit;
    // Marks the fields already filled, so that with two "Artist" columns the leftmost one wins.
    std::array<bool, kTagFieldCount> taken{};
    bool pathTaken = false;
    // Stops at the shorter of the two vectors; fields whose columns lie beyond the row's cells
    // stay empty.
    for (size_t column = 0; column < columnTitles.size() && column < cells.size(); ++column) {
        const TitledField* t = titledFieldOf(titles, columnTitles[column]);
        if (!t) continue;
        if (!t->field) {
            if (!pathTaken) edit.path_ = cells[column];
            pathTaken = true;
        } else if (!taken[static_cast<int>(*t->field)]) {
            edit.shown_[*t->field] = cells[column];
            taken[static_cast<int>(*t->field)] = true;
        }
    }
    return edit;
}

std::vector<FieldColumn> MetadataEdit::fieldColumns(const ColumnTitles& titles,
                                                    const std::vector<std::string>& columnTitles) {
    std::vector<FieldColumn> out;
    for (size_t column = 0; column < columnTitles.size(); ++column) {
        const TitledField* t = titledFieldOf(titles, columnTitles[column]);
        // Unlike fromRow, every matching column is kept, so a field shown twice yields two
        // entries.
        if (t && t->field) out.push_back({static_cast<int>(column), *t->field});
    }
    return out;
}

std::vector<TagField> MetadataEdit::changedFields(const TagTexts& edited) const {
    std::vector<TagField> out;
    for (int i = 0; i < kTagFieldCount; ++i) {
        // Texts compare exactly: a change of letter case or a trailing space counts as a change.
        if (edited.text[i] != shown_.text[i]) out.push_back(static_cast<TagField>(i));
    }
    return out;
}

TagChange MetadataEdit::tagChange(const TagTexts& edited) const {
    TagChange change;
    for (TagField f : changedFields(edited)) {
        media::MediaText* field = nullptr;
        switch (f) {
            case TagField::Title:
                field = &change.record.title;
                change.fields |= media::kTagTitle;
                break;
            case TagField::Artist:
                field = &change.record.artist;
                change.fields |= media::kTagArtist;
                break;
            case TagField::Album:
                field = &change.record.album;
                change.fields |= media::kTagAlbum;
                break;
            case TagField::Genre:
                field = &change.record.genre;
                change.fields |= media::kTagGenre;
                break;
            case TagField::Comment:
                field = &change.record.comment;
                change.fields |= media::kTagComment;
                break;
        }
        // Example: Title edited from "Song" to "" sets kTagTitle in change.fields but leaves
        // record.title without a value.
        if (field && !edited[f].empty()) media::setMediaText(*field, edited[f]);
    }
    return change;
}

TagTexts shownTagTexts(const std::string& path) {
    media::MediaFileInfo info;
    const size_t dot = path.rfind('.');
    // The extension is passed with its dot: "a/b.mp3" gives ".mp3".
    media::ExtractAudioInfo(&info, path, dot == std::string::npos ? "" : path.substr(dot));
    TagTexts out;
    out[TagField::Title] = info.audio.getTitle();
    out[TagField::Artist] = info.audio.getArtist();
    out[TagField::Album] = info.audio.getAlbum();
    out[TagField::Genre] = info.audio.getGenre();
    out[TagField::Comment] = info.audio.getComment();
    return out;
}

}  // namespace velloran::browser
