// Where things live: the platform root, the system directory, the folders of
// the window bus, the named mutexes and the registry, the current directory
// and the program's own folder.
#pragma once

#include <string>

namespace velloran::platform {

// $VELLORAN_PLATFORM_ROOT, or "" when it is not set.
std::string platformRoot();

// $VELLORAN_SYSTEM_DIR; else <platform root>/system; else
// $XDG_DATA_HOME/velloran/system (~/.local/share/velloran/system). Created on
// first use. Never ends with a separator.
std::string systemDirectory();

// Folder of the window bus endpoints and of the named mutexes:
// <platform root>/bus and <platform root>/mutex; else
// $XDG_RUNTIME_DIR/velloran/{bus,mutex} or /tmp/velloran-<uid>/{bus,mutex}
// (mode 0700). Created on first use.
std::string busDirectory();
std::string mutexDirectory();

// <platform root>/registry; else $XDG_CONFIG_HOME/velloran/registry
// (~/.config/velloran/registry). Created on first use.
std::string registryDirectory();

// The current directory (getcwd), without a trailing separator unless it is "/".
std::string currentDirectory();

// The folder that holds the running program (/proc/self/exe).
std::string programDirectory();

// mkdir -p; true when the folder exists afterwards.
bool makeDirectories(const std::string& path, unsigned mode = 0755);

}  // namespace velloran::platform
