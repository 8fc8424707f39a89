/*
 * Derives the working folder paths from the system directory on every call and creates them,
 * parent first.
 */
#include "app/folders.h"

#include "app/server_interface.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velloran::app {

std::string DumpFolder() {
    return platform::joinPath(platform::systemDirectory(), kDumpFolderName);
}

std::string LiveUpdateFolder() {
    return platform::joinPath(DumpFolder(), kLiveUpdateSubfolder);
}

std::string PlaylistDumpFolder() {
    return platform::joinPath(DumpFolder(), kPlaylistSubfolder);
}

std::string VideoIndexFolder() {
    return platform::joinPath(DumpFolder(), kVideoIndexSubfolder);
}

bool createWorkingFolders() {
    bool ok = platform::makeDirectories(DumpFolder());
    // The call comes before `&& ok`, so every folder is still attempted after an earlier failure.
    ok = platform::makeDirectories(PlaylistDumpFolder()) && ok;
    ok = platform::makeDirectories(VideoIndexFolder()) && ok;
    ok = platform::makeDirectories(LiveUpdateFolder()) && ok;
    return ok;
}

}  // namespace velloran::app
