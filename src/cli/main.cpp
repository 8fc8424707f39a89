// velloran-cli: the headless front end. Every capability of the control panel
// that does not need a screen is reachable from here.
#include "cli/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef VELLORAN_VERSION
// Used when the build defines no version, so --version then prints "velloran-cli unknown".
#define VELLORAN_VERSION "unknown"
#endif

namespace velloran::cli {

// A function-local static, so the vector exists before the first registrar in another file uses
// it, whatever the order of static initialization across files.
static std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

// Each command file's static registrar copies its Command in during static initialization, so the
// registry's order is initialization order, not name order.
CommandRegistrar::CommandRegistrar(const Command& command) {
    registry().push_back(command);
}

const std::vector<Command>& commands() {
    return registry();
}

// Only exactly 1 takes the singular: countOf(0, "file", "files") gives "0 files" and countOf(-1,
// ...) gives "-1 files".
std::string countOf(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace velloran::cli

namespace {

using velloran::cli::Command;

void printHelp(FILE* out) {
    // Sorts a copy, so the registry keeps its own order.
    auto list = velloran::cli::commands();
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    std::fprintf(out, "usage: velloran-cli COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& c : list) std::fprintf(out, "  %-12s %s\n", c.name, c.synopsis);
    std::fprintf(out,
                 "\n`velloran-cli COMMAND --help` (or `velloran-cli help COMMAND`) prints a "
                 "command's\noptions. The commands that work on a program folder take --dir DIR "
                 "(default: the\ncurrent directory) and --quiet. --version prints the version. "
                 "Exit codes: 0 done,\n1 failed, 2 usage, 3 refused or cancelled.\n");
}

// Linear search on the exact name; if two commands share a name, the first registered wins.
const Command* find(const std::string& name) {
    for (const auto& c : velloran::cli::commands())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velloran::cli;
    if (argc < 2) {
        printHelp(stderr);
        return kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--version" || name == "version") {
        std::printf("velloran-cli %s\n", VELLORAN_VERSION);
        return kExitOk;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        // `help COMMAND` prints that command's declared usage to standard output; an unknown name
        // is a usage error.
        if (argc > 2) {
            const Command* c = find(argv[2]);
            if (!c) {
                std::fprintf(stderr, "velloran-cli help: unknown command '%s'\n", argv[2]);
                return kExitUsage;
            }
            if (c->usage) {
                velloran::cli::printHelp(*c->usage, stdout);
                return kExitOk;
            }
            // A command without a declared usage answers --help itself.
            return c->run({"--help"});
        }
        printHelp(stdout);
        return kExitOk;
    }
    // Everything after the command name, options included, goes to the command, which parses it
    // with its own Usage.
    if (const Command* c = find(name))
        return c->run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "velloran-cli: unknown command '%s'\n", name.c_str());
    printHelp(stderr);
    return kExitUsage;
}
