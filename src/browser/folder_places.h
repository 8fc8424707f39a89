// The folder chooser without its dialog: the places at the top of its tree,
// the subfolders of a folder as a file manager lists them, and what OK and
// Cancel leave behind (the chosen-folder record and the last path).
#pragma once

#include "platform/mounts.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::browser {

enum class PlaceKind { Home, Desktop, Root, Volume };

struct Place {
    PlaceKind kind = PlaceKind::Root;
    std::string name;  // what the tree shows and OK hands on as the display name
    std::string path;  // with a trailing separator
};

// Where the places come from; the defaults read the environment and the
// system's mount table.
struct PlaceSources {
    std::string home;        // "" = $HOME
    std::string configHome;  // "" = $XDG_CONFIG_HOME or ~/.config
    const std::vector<platform::MountEntry>* mounts = nullptr;  // null = the mount table
};

// The home folder, the desktop folder (XDG user-dirs, when it exists), "/" and
// every mounted volume (block devices, and whatever is mounted under /media,
// /run/media or /mnt), each once.
std::vector<Place> topPlaces(const PlaceSources& sources = {});

// The desktop folder of XDG user-dirs ("$HOME/Desktop" when not configured).
std::string desktopFolder(const std::string& home, const std::string& configHome);

struct Subfolder {
    std::string name;
    std::string path;  // with a trailing separator
};

// The subfolders of `folder` (hidden ones included, files never), sorted with
// naturalLess. A folder that cannot be read has none. `cancel`, when set
// during the listing, ends it early with what was found.
std::vector<Subfolder> listSubfolders(const std::string& folder,
                                      const std::atomic<bool>* cancel = nullptr);

// A file manager's order: case-insensitive, runs of digits compared by value
// ("track2" before "track10"), ties broken by the bytes.
bool naturalLess(std::string_view a, std::string_view b);

// OK: with a current path, appends {display name, path with a trailing
// separator} to the chosen-folder record and sets its flag; without one,
// clears the flag. Returns whether a folder was chosen.
bool acceptChosenFolder(const std::string& displayName, const std::string& currentPath);
// Cancel: clears the flag and keeps the current path as the last path.
void cancelFolderChooser(const std::string& currentPath);
// The path the chooser had when it was last cancelled ("" before).
std::string lastChooserPath();

}  // namespace velloran::browser
