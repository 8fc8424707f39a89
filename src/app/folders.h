// The working folders below the system directory: the dump folder and its
// subfolders "myplaylist", "videoi" and "LiveUpdate".
#pragma once

#include <string>

namespace velloran::app {

// platform::systemDirectory() joined with "VararAderavDump".
std::string DumpFolder();
// DumpFolder() joined with "LiveUpdate".
std::string LiveUpdateFolder();
// DumpFolder() joined with "myplaylist" and "videoi".
std::string PlaylistDumpFolder();
std::string VideoIndexFolder();

// Creates the dump folder, then "myplaylist", "videoi" and "LiveUpdate" below
// it; an existing folder is no error. Returns false when one could not be
// created (start-up goes on regardless).
bool createWorkingFolders();

}  // namespace velloran::app
