#include "browser/metadata_edit.h"

#include "browser/browse_kind.h"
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
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".mp3";
}

}  // namespace

bool canEditTags(const std::string& path) {
    if (path.empty() || path.find("://") != std::string::npos) return false;
    return endsWithMp3(path) && platform::isRegularFile(path);
}

MetadataEdit MetadataEdit::fromRow(const ColumnTitles& titles,
                                   const std::vector<std::string>& columnTitles,
                                   const std::vector<std::string>& cells) {
    MetadataEdit edit;
    std::array<bool, kTagFieldCount> taken{};
    bool pathTaken = false;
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
        if (t && t->field) out.push_back({static_cast<int>(column), *t->field});
    }
    return out;
}

std::vector<TagField> MetadataEdit::changedFields(const TagTexts& edited) const {
    std::vector<TagField> out;
    for (int i = 0; i < kTagFieldCount; ++i) {
        if (edited.text[i] != shown_.text[i]) out.push_back(static_cast<TagField>(i));
    }
    return out;
}

media::MediaInfo MetadataEdit::tagRecord(const TagTexts& edited) const {
    media::MediaInfo record;
    for (TagField f : changedFields(edited)) {
        switch (f) {
            case TagField::Title:
                media::setMediaText(record.title, edited[f]);
                break;
            case TagField::Artist:
                media::setMediaText(record.artist, edited[f]);
                break;
            case TagField::Album:
                media::setMediaText(record.album, edited[f]);
                break;
            case TagField::Genre:
                media::setMediaText(record.genre, edited[f]);
                break;
            case TagField::Comment:
                media::setMediaText(record.comment, edited[f]);
                break;
        }
    }
    return record;
}

TagTexts shownTagTexts(const std::string& path) {
    media::MediaFileInfo info;
    const size_t dot = path.rfind('.');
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
