// The File Types page's choice without its widgets: twenty boxes in three
// groups, all ticked at first; the WMV box offered only while
// [TypeOption] "WMV" is nonzero; and leaving the page replaces ScanTypeList
// with the ticked boxes' captions in lower case, in the table's order.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::app {

enum class FileTypeGroup { Video, Photo, Audio };

struct FileTypeBox {
    int controlId;
    const char* caption;  // shown as it stands; the language file does not change it
    FileTypeGroup group;
};

inline constexpr size_t kFileTypeBoxCount = 20;
// In the order in which leaving the page collects them.
const std::array<FileTypeBox, kFileTypeBoxCount>& fileTypeBoxes();
// The index of the WMV box in fileTypeBoxes().
inline constexpr size_t kWmvBoxIndex = 4;

// The page's texts, section [FileTypesTag].
struct FileTypesTexts {
    std::string tabCaption;  // "Tag_Name"
    std::string outerGroup;  // "File_Types_Group_Words"
    std::string audioGroup;  // "Audio_Types_Group_Words"
    std::string videoGroup;  // "Video_Types_Group_Words"
    std::string photoGroup;  // "Photo_Types_Group_Words"
    std::string selectAll;   // "Select_All_Button_Name"
    std::string clearAll;    // "Clear_All_Button_Name"
};
FileTypesTexts readFileTypesTexts();

class FileTypeChoice {
  public:
    // All twenty ticked, as the page's first initialisation leaves them.
    FileTypeChoice();

    // The page became active: the WMV box is shown and ticked when
    // [TypeOption] "WMV" reads nonzero, else hidden and unticked.
    void activate();
    void activate(bool wmvEnabled);

    void selectAll();  // the hidden WMV box too
    void clearAll();
    void setTicked(size_t box, bool ticked);
    bool ticked(size_t box) const { return ticked_.at(box); }
    bool wmvVisible() const { return wmvVisible_; }

    // The ticked boxes' captions in lower case, in the table's order.
    std::vector<std::string> scanTypes() const;
    // The page is left: ReplaceScanTypeList(scanTypes()).
    void leave() const;

  private:
    std::array<bool, kFileTypeBoxCount> ticked_{};
    bool wmvVisible_ = true;
};

}  // namespace velloran::app
