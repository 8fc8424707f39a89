// The internet radio stations: one playlist file per station in the folder
// "RadioList" of the program folder. Listing, reading a station's title and
// deleting stations, shared by the Internet Radio List page and
// `velloran-cli radio`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/server_interface.h"

namespace velloran::shell {

inline constexpr char kStationFolderName[] = "RadioList";

// The main window's notice that the station folder changed (after a drop,
// an add or a delete), and the refresh it hands to the radio page.
inline constexpr uint32_t WM_RADIO_CHANGED = app::WM_RADIO_CHANGED;
inline constexpr uint32_t WM_RADIO_REFRESH = app::WM_RADIO_REFRESH;

// `programFolder` "" = the current directory. The folder ends with a separator.
std::string stationFolder(const std::string& programFolder = {});
// Creates the folder when it is missing; false when it cannot be made.
bool ensureStationFolder(const std::string& folder);

// Every entry of the folder that is not a folder, by its full name, in the
// order the file system returns them (other extensions too). The folder is
// created first.
std::vector<std::string> listStations(const std::string& folder);

// A name that stays inside the station folder: not empty, no separator, not
// "." or "..", no control character, at most 255 bytes.
bool isPlainStationName(std::string_view name);

// Deletes the station file `name` of the folder. False (with errno set) when
// the name is not plain or the file could not be removed.
bool deleteStation(const std::string& folder, std::string_view name);

}  // namespace velloran::shell
