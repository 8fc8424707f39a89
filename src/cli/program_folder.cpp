/*
 * Checks and enters the program folder that the catalogue, watch, serve and browse commands work
 * on, printing the reason on stderr when it is refused. Both public entry points collect --dir,
 * --quiet and --json into CommonOptions and then go through enterFolder. enterProgramFolder reads
 * them from already parsed arguments, while takeCommonOptions strips them from a raw argument
 * list. enterFolder may chdir, so every later relative path resolves inside the program folder.
 * refuseWhileControlPanelRuns is a separate check that commands make after entering the folder.
 */
#include "cli/program_folder.h"

#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace velloran::cli {

namespace {

// Returns false with one stderr line when the folder is missing, is a file, cannot be entered, or
// holds neither consumer.ini nor ares.dll; an empty options.dir keeps the current directory.
bool enterFolder(const char* commandName, CommonOptions& options) {
    // "velloran-cli add: ..." or, without a command name, "velloran-cli: ...".
    std::string prefix = *commandName ? std::string(" ") + commandName : std::string();
    const char* command = prefix.c_str();
    // Taken before chdir, so the message at the end names the folder as the user gave it, or the
    // directory the command was started in.
    std::string shown = options.dir.empty() ? platform::currentDirectory() : options.dir;
    if (!options.dir.empty()) {
        if (!platform::fileExists(options.dir) && !platform::isDirectory(options.dir)) {
            std::fprintf(stderr, "velloran-cli%s: no such folder: %s\n", command,
                         options.dir.c_str());
            return false;
        }
        if (!platform::isDirectory(options.dir)) {
            std::fprintf(stderr, "velloran-cli%s: %s is a file, not a program folder\n", command,
                         options.dir.c_str());
            return false;
        }
        if (chdir(options.dir.c_str()) != 0) {
            std::fprintf(stderr, "velloran-cli%s: cannot use the program folder %s: %s\n", command,
                         options.dir.c_str(), std::strerror(errno));
            return false;
        }
    }
    // Checked after chdir and relative to it, so a wrong --dir is refused before any command
    // writes there.
    if (!platform::fileExists("consumer.ini") && !platform::fileExists("ares.dll")) {
        std::fprintf(stderr,
                     "velloran-cli%s: %s is not a program folder (it holds neither consumer.ini "
                     "nor ares.dll); give the folder that `make` staged (build/stage) with --dir "
                     "DIR, or run the command there\n",
                     command, shown.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool enterProgramFolder(const char* command, const Arguments& args, CommonOptions& options) {
    // An absent --dir and a given but empty one both leave dir empty; has() tells them apart
    // below.
    options.dir = args.value(kDirOption.name);
    options.quiet = args.has(kQuietOption.name);
    options.json = args.has(kJsonOption.name);
    if (args.has(kDirOption.name) && options.dir.empty()) {
        std::fprintf(stderr, "velloran-cli %s: --dir needs a folder\n", command);
        return false;
    }
    return enterFolder(command, options);
}

// A later --dir overrides an earlier one, and "--dir=" with nothing after it leaves dir empty, so
// the current directory is used. For example, {"--dir", "x", "-q", "--", "--json"} leaves
// {"--json"} with dir "x" and quiet set.
bool takeCommonOptions(std::vector<std::string>& args, CommonOptions& options) {
    std::vector<std::string> rest;
    bool ended = false;
    bool help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (ended) {
            rest.push_back(a);
        } else if (a == "--") {
            // The "--" itself is dropped, and every later word, even an option, is kept as an
            // operand.
            ended = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
            // Kept in the remaining words so that the command itself can still print its help.
            rest.push_back(a);
        } else if (a == "--dir") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "velloran-cli: --dir needs a folder\n");
                return false;
            }
            options.dir = args[++i];
        } else if (a.rfind("--dir=", 0) == 0) {
            options.dir = a.substr(6);
        } else if (a == "--quiet" || a == "-q") {
            options.quiet = true;
        } else if (a == "--json") {
            options.json = true;
        } else {
            rest.push_back(a);
        }
    }
    args.swap(rest);
    // The help needs no program folder.
    return help || enterFolder("", options);
}

// Only whether the "AVServer" mutex can be opened is tested; the opened handle is not stored.
bool refuseWhileControlPanelRuns(const char* command) {
    if (!platform::NamedMutex::open("AVServer")) return false;
    std::fprintf(stderr,
                 "velloran-cli %s: the control panel is running; close it first (or use its "
                 "window) so that the two do not write the catalogue at the same time\n",
                 command);
    return true;
}

}  // namespace velloran::cli
