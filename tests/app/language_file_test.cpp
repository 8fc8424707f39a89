// Each shipped language file holds every text the program looks up, each
// short enough for the lookup, and the names that must differ do; the
// translations have exactly the sections and keys of the English file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace velloran::app {
namespace {

// Builds the path of a shipped file from its two-digit number, for example "03" gives
// language/language_configure03.ini under VELLORAN_RES_DIR.
std::string shippedFile(const std::string& number) {
    return std::string(VELLORAN_RES_DIR) + "/language/language_configure" + number + ".ini";
}
const std::vector<std::string> kLanguages{"00", "01", "02", "03", "04", "05"};
// A marker that cannot occur as a real text, so a missing key can be told apart from an empty
// value.
constexpr char kAbsent[] = "<absent from the file>";

// Counts characters in UTF-8 text by counting every byte that is not a continuation byte
// (10xxxxxx). For example, "ü" is the two bytes C3 BC, and only C3 counts, giving 1.
size_t characterCount(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

// Section -> key -> text, as the file lists them (comments and blank lines
// left out), to compare the structure of two files.
using IniEntries = std::map<std::string, std::map<std::string, std::string>>;

// Reads the file line by line in binary mode; a carriage return before a line end stays part of
// the value or section line, in both files alike.
IniEntries readEntries(const std::string& path) {
    IniEntries entries;
    std::ifstream in(path, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        // Lines starting with ';' are comments; a key before any section header lands under the
        // empty section name.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The section name is the text between '[' and the first ']'; without a ']' it is the
            // rest of the line.
            section = line.substr(1, line.find(']') - 1);
            // Creates the section even when it has no keys, so empty sections take part in the
            // comparison.
            entries[section];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Key and value are kept verbatim, spaces around '=' included, and a repeated key keeps
        // its last value.
        entries[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return entries;
}

struct SectionKeys {
    const char* section;
    std::vector<std::string> keys;
};

// Every section and key the program looks up. The last two sections, and more keys of the about
// page, are filled in below from key tables shared with the media files code.
std::vector<SectionKeys> lookedUpKeys() {
    std::vector<SectionKeys> table{
        {"PropertySheet",
         {"Title", "Close_Button_Name", "Media_Files_Enable", "Hide_Server_Error_Popup"}},
        {"MenuName",
         {"IDR_TASKBAR_OPEN_NAME", "IDR_TASKBAR_SHOWDRAP_NAME", "IDR_TASKBAR_ABOUT_NAME",
          "IDR_TASKBAR_EXIT_NAME", "IDR_MOUSE_RESCAN", "DIR_MOUSE_DELETE",
          "DIR_MOUSE_SHOWERRORMESSAGE"}},
        {"SystemTag",
         {"Tag_Name", "Media_Servers_Group_Name", "Media_Server_Static_Words", "Apply_Button_Name",
          "CLIENT_CONNECT_Group_Words", "CLIENT_IDS_IPADDRESS_Words",
          "CLIENT_IDS_PLAYEDFILENAME_Words", "CLIENT_IDS_PLAYINGFILESIZE_Words",
          "CLIENT_IDS_CURRENTPOSITION_Words", "CLIENT_IDS_CURRENTSTATUS_Words", "Update_Group_Name",
          "Update_Static_Words", "Update_Button_Name"}},
        {"MessageWords",
         {"Invalid_Message_Words", "Shared_Message_Words", "Upgrade_db_Message_Words",
          "Upgrade_db_Over_Message_Words"}},
        {"FileTypesTag",
         {"Tag_Name", "File_Types_Group_Words", "Audio_Types_Group_Words",
          "Video_Types_Group_Words", "Photo_Types_Group_Words", "Select_All_Button_Name",
          "Clear_All_Button_Name"}},
        {"AboutPage", {"Tag_Name", "Tavro_Words0"}},
        {"AboutDlg", {"Dlg_Tittle"}},
        {"ErrorInformationDlg", {"Error Information", "File Name", "Error Message", "OK"}},
        {"SharedFolderTag",
         {"Tag_Name",
          "Shared_Folder_Group_Name",
          "Shared_Folder_Column_Name",
          "Shared_Status_Column_Name",
          "Advance_Group_Name",
          "Status_Group_Name",
          "Add_Button_Name",
          "Refresh_Folder_Button_Name",
          "Refresh_All_Button_Name",
          "Delete_Folder_Button_Name",
          "Delete_All_Button_Name",
          "Scheduler_Button_Name",
          "Cancel_Button_Name",
          "Scheduler_Disable_Words",
          "Server_Status_Words",
          "Scanning_Word",
          "Refresh_Word",
          "SCHEDULE_30MIN_TEXT",
          "SCHEDULE_1HOUR_TEXT",
          "SCHEDULE_2HOUR_TEXT",
          "SCHEDULE_4HOUR_TEXT",
          "SCHEDULE_6HOUR_TEXT",
          "SCHEDULE_12HOUR_TEXT",
          "Scan_Count_Words"}},
        {"SchedulerDlg",
         {"Dlg_Tittle", "Scheduler_Period_Group_Name", "Time_Radio_Name", "Disable_Radio_Name",
          "Scheduler_Ok_Button_Name", "Scheduler_Cancel_Button_Name", "SCHEDULE_30MIN_TIME_TEXT",
          "SCHEDULE_1HOUR_TIME_TEXT", "SCHEDULE_2HOUR_TIME_TEXT", "SCHEDULE_4HOUR_TIME_TEXT",
          "SCHEDULE_6HOUR_TIME_TEXT", "SCHEDULE_12HOUR_TIME_TEXT"}},
        {"ScanDiskDlg",
         {"Dlg_Tittle", "Select_Tip_Name", "ScandiskDlg_Ok_Button_Name",
          "ScandiskDlg_Cancel_Button_Name"}},
        {"MediaFiles", {"Tag_Name", "Video_Subtilte_Ext_Num"}},
        {kContainerSection, {}},
        {kColumnTitleSection, {}},
    };
    // Index 5 is the about page; numbered word keys 1 through 18 are added to it.
    for (int i = 1; i <= 18; ++i) table[5].keys.push_back("Tavro_Word" + std::to_string(i));
    // Indices 12 and 13 are the container and column-title sections; these indices must follow the
    // order of the list above.
    table[12].keys.assign(kContainerKeys.begin(), kContainerKeys.end());
    table[13].keys.insert(table[13].keys.end(), kVideoColumnKeys.begin(), kVideoColumnKeys.end());
    table[13].keys.insert(table[13].keys.end(), kAudioColumnKeys.begin(), kAudioColumnKeys.end());
    table[13].keys.insert(table[13].keys.end(), kImageColumnKeys.begin(), kImageColumnKeys.end());
    return table;
}

class ShippedLanguageFile : public ::testing::TestWithParam<std::string> {
  protected:
    // GetParam gives the two-digit language number of the file under test.
    const std::string kShippedFile = shippedFile(GetParam());
};

TEST_P(ShippedLanguageFile, HoldsEveryLookedUpTextWithinTheLookupSize) {
    for (const SectionKeys& entry : lookedUpKeys()) {
        for (const std::string& key : entry.keys) {
            // Read with a size of 4096, so that the read does not shorten the text and the length
            // check sees all of it.
            const std::string text =
                platform::iniReadString(kShippedFile, entry.section, key, kAbsent, 4096);
            EXPECT_NE(text, kAbsent) << "[" << entry.section << "] " << key;
            EXPECT_FALSE(text.empty()) << "[" << entry.section << "] " << key;
            // The count is in characters, not bytes, and must stay below kLanguageTextSize.
            EXPECT_LT(characterCount(text), kLanguageTextSize)
                << "[" << entry.section << "] " << key;
        }
    }
}

// The English file "00" is the reference; for "00" itself, the comparison still checks that every
// value is non-empty, valid and short enough.
TEST_P(ShippedLanguageFile, HasExactlyTheSectionsAndKeysOfTheEnglishFile) {
    const IniEntries english = readEntries(shippedFile("00"));
    const IniEntries translated = readEntries(kShippedFile);
    // An empty parse, for example of a missing file, would let every loop below pass without
    // checking anything.
    ASSERT_FALSE(english.empty());
    for (const auto& [section, keys] : english) {
        const auto found = translated.find(section);
        // ASSERT ends the test at a missing section, since found would be the end iterator.
        ASSERT_NE(found, translated.end()) << "[" << section << "]";
        for (const auto& [key, text] : keys) {
            EXPECT_TRUE(found->second.count(key)) << "[" << section << "] " << key << " missing";
        }
        for (const auto& [key, text] : found->second) {
            EXPECT_TRUE(keys.count(key)) << "[" << section << "] " << key << " not in English";
            EXPECT_FALSE(text.empty()) << "[" << section << "] " << key;
            // Validity is checked because characterCount gives meaningful counts only for valid
            // UTF-8.
            EXPECT_TRUE(platform::isValidUtf8(text)) << "[" << section << "] " << key;
            EXPECT_LT(characterCount(text), kLanguageTextSize) << "[" << section << "] " << key;
        }
    }
    // The reverse check finds sections that only the translation has.
    for (const auto& [section, keys] : translated) {
        EXPECT_TRUE(english.count(section)) << "[" << section << "] not in English";
    }
    // Switches and file extensions are data, not words: they stay as English has them.
    for (const char* key : {"Media_Files_Enable", "Hide_Server_Error_Popup"}) {
        // .at throws when a section or key is missing, which the test reports as a failure.
        EXPECT_EQ(translated.at("PropertySheet").at(key), english.at("PropertySheet").at(key));
    }
    for (const auto& [key, text] : english.at("MediaFiles")) {
        // A starts-with test that covers the count key and every numbered extension key.
        if (key.rfind("Video_Subtilte_", 0) == 0) {
            EXPECT_EQ(translated.at("MediaFiles").at(key), text) << key;
        }
    }
}

TEST_P(ShippedLanguageFile, NamesThatIdentifyThingsDiffer) {
    const MediaFilesTexts texts = readMediaFilesTexts(kShippedFile);
    std::set<std::string> containers;
    // Container names are indexed by the Container value; the two folder containers are skipped,
    // so their names may repeat others.
    for (size_t i = 0; i < kContainerCount; ++i) {
        const auto c = static_cast<Container>(i);
        if (c == Container::MovieFolders || c == Container::MusicFolders) continue;
        // insert reports false for a name already seen; the message names the key of the
        // duplicate.
        EXPECT_TRUE(containers.insert(texts.containerNames[i]).second) << kContainerKeys[i];
    }
    // A list is distinct when the set built from it keeps every entry.
    auto distinct = [](const auto& titles) {
        return std::set<std::string>(titles.begin(), titles.end()).size() == titles.size();
    };
    EXPECT_TRUE(distinct(texts.videoColumns));
    EXPECT_TRUE(distinct(texts.audioColumns));
    EXPECT_TRUE(distinct(texts.imageColumns));
    // The six period list texts are stored as the schedule and must differ.
    std::set<std::string> periods;
    // An absent period key reads as "", and two absent keys would merge into one set element, so
    // the size check also catches missing keys.
    for (const char* key :
         {"SCHEDULE_30MIN_TIME_TEXT", "SCHEDULE_1HOUR_TIME_TEXT", "SCHEDULE_2HOUR_TIME_TEXT",
          "SCHEDULE_4HOUR_TIME_TEXT", "SCHEDULE_6HOUR_TIME_TEXT", "SCHEDULE_12HOUR_TIME_TEXT"}) {
        periods.insert(platform::iniReadString(kShippedFile, "SchedulerDlg", key, "", 80));
    }
    EXPECT_EQ(periods.size(), 6u);
    // In each language, the first two subtitle extensions are "srt" and "lrc".
    EXPECT_EQ(texts.subtitleExtensions[0], "srt");
    EXPECT_EQ(texts.subtitleExtensions[1], "lrc");
}

// Names each instance from its parameter, for example "language03".
INSTANTIATE_TEST_SUITE_P(EachLanguage, ShippedLanguageFile, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return "language" + info.param; });

}  // namespace
}  // namespace velloran::app
