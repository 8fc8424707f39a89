// The program folder that a catalogue, watch, serve or browse command works
// on: the current directory, or the folder given with --dir.
#pragma once

#include <string>
#include <vector>

namespace velloran::cli {

struct CommonOptions {
    std::string dir;     // --dir DIR ("" = the current directory)
    bool quiet = false;  // --quiet
    bool json = false;   // --json
};

// Takes --dir DIR, --quiet and --json out of `args` (the rest stays in order),
// then makes DIR the current directory. On failure prints a clear message to
// stderr and returns false.
bool takeCommonOptions(std::vector<std::string>& args, CommonOptions& options);

// True while the desktop control panel runs (it holds "AVServer"). Commands
// that write the catalogue or run the server refuse then: pass the command's
// name for the message, which is printed to stderr.
bool refuseWhileControlPanelRuns(const char* command);

}  // namespace velloran::cli
