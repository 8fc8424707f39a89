// The program folder that a catalogue, watch, serve or browse command works
// on: the current directory, or the folder given with --dir.
#pragma once

#include "cli/options.h"

#include <string>
#include <vector>

namespace velloran::cli {

struct CommonOptions {
    std::string dir;     // --dir DIR ("" = the current directory)
    bool quiet = false;  // --quiet
    bool json = false;   // --json
};

// Takes --dir, --quiet and --json from parsed arguments and makes the program
// folder the current directory. A folder that is missing, cannot be entered,
// or holds neither "consumer.ini" nor a catalogue is refused with the reason
// on stderr (false): a mistyped --dir must not get a catalogue of its own.
bool enterProgramFolder(const char* command, const Arguments& args, CommonOptions& options);

// For commands that have not declared their options yet: takes --dir DIR,
// --quiet and --json out of `args` (the rest stays in order, `--` ends the
// options), then enters the program folder as above.
bool takeCommonOptions(std::vector<std::string>& args, CommonOptions& options);

// True while the desktop control panel runs (it holds "AVServer"). Commands
// that write the catalogue or run the server refuse then: pass the command's
// name for the message, which is printed to stderr.
bool refuseWhileControlPanelRuns(const char* command);

}  // namespace velloran::cli
