// Every key of "consumer.ini" and "language.ini" in one table (file, section,
// key, default, meaning), and the accessors through which the program reads
// and writes them. The INI mechanics stay in platform/ini.
#pragma once

#include <span>
#include <string>

namespace velloran::app {

enum class ConfigFile { Consumer, LanguageSelection };

struct ConfigKey {
    ConfigFile file;
    const char* section;
    const char* key;
    const char* defaultValue;  // nullptr: written only, never read with a default
    const char* meaning;
};

namespace keys {
// language.ini
inline constexpr ConfigKey kLanguage{ConfigFile::LanguageSelection, "LanguageSelection", "Language",
                                     "0", "suffix N of the language file"};
// consumer.ini
inline constexpr ConfigKey kBrand{ConfigFile::Consumer, "ConsumerName", "name",
                                  "Can't find this string",
                                  "the brand: TAVRO, HALMERIX or CORVANTH, any letter case"};
inline constexpr ConfigKey kWmv{ConfigFile::Consumer, "TypeOption", "WMV", "0",
                                "nonzero: the WMV file type is offered and scanned"};
inline constexpr ConfigKey kServerExitFlag{
    ConfigFile::Consumer, "ServerExit", "ServerExitFlag", nullptr,
    "0 written at start-up, 1 when the user exits (read by the server)"};
inline constexpr ConfigKey kDropWindowHidden{
    ConfigFile::Consumer, "WindowHideFlag", "DropWindowFlag", "0",
    "1: the user hid the drop window, which starts hidden"};
inline constexpr ConfigKey kMainWindowHidden{
    ConfigFile::Consumer, "WindowHideFlag", "MainWindowFlag", "0",
    "1: the user hid the main window, which starts hidden"};
inline constexpr ConfigKey kLiveUpdatePath{ConfigFile::Consumer, "LiveUpdate", "LiveUpdatePath",
                                           nullptr, "the live-update folder (for the updater)"};
inline constexpr ConfigKey kLiveUpdateButton{
    ConfigFile::Consumer, "LiveUpdate", "LiveUpdateButton", "1",
    "0 written when the main window is created, 1 when the user presses Update"};
inline constexpr ConfigKey kLiveUpdateTitle{ConfigFile::Consumer, "LiveUpdate", "LiveUpdateTitle",
                                            "NULL",
                                            "title of the updater's window, closed at Exit"};
inline constexpr ConfigKey kWorkDir{ConfigFile::Consumer, "GUI", "workdir", nullptr,
                                    "the program folder (for the updater)"};
inline constexpr ConfigKey kFullPath{ConfigFile::Consumer, "GUI", "fullpath", nullptr,
                                     "this program's own file (for the updater)"};
}  // namespace keys

// Every key above, in the order of the files.
std::span<const ConfigKey> configurationKeys();

// The file a key lives in: ConsumerIniPath, or "language.ini" in the current
// directory.
std::string configFilePath(const ConfigKey& key);

// Generic access through the table; `iniPath` "" means configFilePath(key).
std::string readConfigText(const ConfigKey& key, size_t bufferSize,
                           const std::string& iniPath = {});
int readConfigInt(const ConfigKey& key, const std::string& iniPath = {});
bool writeConfigText(const ConfigKey& key, const std::string& value,
                     const std::string& iniPath = {});

// [TypeOption] "WMV" nonzero.
bool wmvTypeEnabled();

// [ServerExit] "ServerExitFlag": "0" while the program runs, "1" once the user exits.
void writeServerExitFlag(bool exiting);

// [WindowHideFlag]: selector 1 is the drop window ("DropWindowFlag"), 2 the
// main window ("MainWindowFlag"); any other selector is ignored (reads 0,
// writes nothing).
inline constexpr int kDropWindowSelector = 1;
inline constexpr int kMainWindowSelector = 2;
int windowHideFlag(int selector);
void setWindowHideFlag(int selector, bool hidden);

// [LiveUpdate]. liveUpdateButton may read another copy of "consumer.ini"
// (the one in the live-update folder).
void writeLiveUpdatePath(const std::string& folder);
int liveUpdateButton(const std::string& iniPath = {});
void writeLiveUpdateButton(bool pressed);
std::string liveUpdateTitle();  // up to 2047 characters, default "NULL"

// [GUI] "workdir" = the current directory, "fullpath" = it joined with the
// program's own file name.
void writeGuiPaths();

}  // namespace velloran::app
