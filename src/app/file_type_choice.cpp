/*
 * Backs the File Types page with a fixed table of twenty boxes and one tick per box. The page
 * calls activate() each time it becomes active, which sets the WMV box from the consumer file. The
 * user then ticks or clears boxes, and leave() passes the ticked captions in lower case to
 * ReplaceScanTypeList.
 */
#include "app/file_type_choice.h"

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/scan_type_list.h"
#include "platform/text.h"

namespace velloran::app {

const std::array<FileTypeBox, kFileTypeBoxCount>& fileTypeBoxes() {
    // Row order matters: kWmvBoxIndex (4) must point at the "WMV" row, and scanTypes() emits types
    // in this order.
    static const std::array<FileTypeBox, kFileTypeBoxCount> boxes{{
        {1050, "MP4", FileTypeGroup::Video},          {1049, "VOB,M2V,MPEG2", FileTypeGroup::Video},
        {1048, "DAT,M1V", FileTypeGroup::Video},      {1047, "MPG,MPEG,AVI", FileTypeGroup::Video},
        {1135, "WMV", FileTypeGroup::Video},          {1056, "TIF,TIFF", FileTypeGroup::Photo},
        {1052, "JPG,JPE,JPEG", FileTypeGroup::Photo}, {1053, "JP2,JPC,J2K", FileTypeGroup::Photo},
        {1055, "GIF", FileTypeGroup::Photo},          {1054, "BMP", FileTypeGroup::Photo},
        {1101, "PNG", FileTypeGroup::Photo},          {1039, "WMA", FileTypeGroup::Audio},
        {1037, "WAV", FileTypeGroup::Audio},          {1040, "M3U,PLS", FileTypeGroup::Audio},
        {1036, "MP3", FileTypeGroup::Audio},          {1035, "MP2", FileTypeGroup::Audio},
        {1038, "AIF,AIFF", FileTypeGroup::Audio},     {1092, "LPCM", FileTypeGroup::Audio},
        {1034, "MP1,MPA", FileTypeGroup::Audio},      {1078, "OGG", FileTypeGroup::Audio},
    }};
    return boxes;
}

FileTypesTexts readFileTypesTexts() {
    // Each text falls back to the missing-text value and is cut to 79 characters by languageText's
    // default buffer size.
    auto text = [](const char* key) { return languageText("FileTypesTag", key); };
    return {text("Tag_Name"),
            text("File_Types_Group_Words"),
            text("Audio_Types_Group_Words"),
            text("Video_Types_Group_Words"),
            text("Photo_Types_Group_Words"),
            text("Select_All_Button_Name"),
            text("Clear_All_Button_Name")};
}

FileTypeChoice::FileTypeChoice() {
    ticked_.fill(true);
}

void FileTypeChoice::activate() {
    activate(wmvTypeEnabled());
}

void FileTypeChoice::activate(bool wmvEnabled) {
    wmvVisible_ = wmvEnabled;
    // Every activation overwrites the WMV tick, so a WMV tick set by selectAll() or the user does
    // not survive the next activation.
    ticked_[kWmvBoxIndex] = wmvEnabled;
}

void FileTypeChoice::selectAll() {
    ticked_.fill(true);
}

void FileTypeChoice::clearAll() {
    ticked_.fill(false);
}

void FileTypeChoice::setTicked(size_t box, bool ticked) {
    // at() throws std::out_of_range for an index of 20 or more.
    ticked_.at(box) = ticked;
}

std::vector<std::string> FileTypeChoice::scanTypes() const {
    std::vector<std::string> types;
    for (size_t i = 0; i < kFileTypeBoxCount; ++i) {
        // Produces one entry per box with the caption kept whole: "VOB,M2V,MPEG2" yields the
        // single entry "vob,m2v,mpeg2". With every box unticked, the list is empty.
        if (ticked_[i]) types.push_back(platform::toLowerAscii(fileTypeBoxes()[i].caption));
    }
    return types;
}

void FileTypeChoice::leave() const {
    ReplaceScanTypeList(scanTypes());
}

}  // namespace velloran::app
