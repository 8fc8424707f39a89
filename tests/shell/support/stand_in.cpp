/*
 * Launches the server program from the build directory with each argument in double quotes, shuts
 * down every server window, and writes executable shell scripts for tests.
 */
#include "shell/support/stand_in.h"

#include <filesystem>
#include <fstream>

#include "app/server_interface.h"
#include "platform/window_bus.h"
#include "shell/support/program_folder.h"

namespace velloran::testing {

std::string standInCommandLine(const std::vector<std::string>& args) {
    std::string line = "\"" + binPath("VararAderav") + "\"";
    for (const auto& a : args) line += " \"" + a + "\"";
    return line;
}

std::unique_ptr<platform::Process> startStandIn(const std::vector<std::string>& args) {
    return platform::Process::start(standInCommandLine(args));
}

void closeAllServers() {
    // Each poll closes the first server window found and reports success only when none remains.
    // After waitUntil's default 5 s it gives up without a signal.
    waitUntil([] {
        auto window = platform::findWindow({}, app::kServerWindowTitle);
        if (!window) return true;
        platform::postMessage(*window, platform::WM_CLOSE, 0, 0);
        return false;
    });
}

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    namespace fs = std::filesystem;
    // With replace the mode becomes exactly rwx for the owner and r-x for the group, with nothing
    // for others.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

}  // namespace velloran::testing
