// The logic of the metadata editor, without any toolkit: which columns of a
// file list row hold the texts the editor shows, whether the row's file can
// take a new tag at all, what the user changed, and the record handed to the
// tag writer (the changed fields only, so that a placeholder the list showed
// for a missing value, or a field left as it was, never reaches the file).
#pragma once

#include "browser/columns.h"
#include "media/media_info.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace velloran::browser {

// The texts the editor edits, in the order of its text boxes.
enum class TagField : int { Title, Artist, Album, Genre, Comment };
constexpr int kTagFieldCount = 5;

struct TagTexts {
    std::array<std::string, kTagFieldCount> text;
    std::string& operator[](TagField f) { return text[static_cast<int>(f)]; }
    const std::string& operator[](TagField f) const { return text[static_cast<int>(f)]; }
    bool operator==(const TagTexts&) const = default;
};

// What a write changes: the fields (media::TagFieldBits) and their new
// values. A field emptied by the user is in `fields` with a null value, so
// its frames are removed rather than left holding an empty text; every field
// not in `fields` keeps the file's own frames byte for byte.
struct TagChange {
    media::MediaInfo record;
    unsigned fields = 0;
};

// The column that holds a field of the audio list, by its title.
struct FieldColumn {
    int column;
    TagField field;
};

// True when the editor may offer to write the file's tags: an existing
// regular file whose name ends in ".mp3" (in any letter case). Streams,
// files that are gone, and every format the tag writer does not write (WMA,
// Ogg, video, pictures) are not editable.
bool canEditTags(const std::string& path);

class MetadataEdit {
  public:
    // The row's texts, read by the titles of its columns: the first column
    // whose title is a field's title gives that field (and the file name
    // column gives the path). `columnTitles` and `cells` are the list's, left
    // to right.
    static MetadataEdit fromRow(const ColumnTitles& titles,
                                const std::vector<std::string>& columnTitles,
                                const std::vector<std::string>& cells);
    // The columns that show each field, left to right.
    static std::vector<FieldColumn> fieldColumns(const ColumnTitles& titles,
                                                 const std::vector<std::string>& columnTitles);

    const std::string& path() const { return path_; }
    // The texts as the list shows them (placeholders included).
    const TagTexts& shown() const { return shown_; }
    bool editable() const { return canEditTags(path_); }

    // The fields whose edited text differs from the shown one.
    std::vector<TagField> changedFields(const TagTexts& edited) const;
    // The tag writer's request: the changed fields only.
    TagChange tagChange(const TagTexts& edited) const;

  private:
    std::string path_;
    TagTexts shown_;
};

// The texts the audio list shows for a file, read from the file itself (the
// row after a successful write shows what the file now holds).
TagTexts shownTagTexts(const std::string& path);

}  // namespace velloran::browser
