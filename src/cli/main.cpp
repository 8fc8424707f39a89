// velloran-cli: the headless front end. Every capability of the control panel
// that does not need a screen is reachable from here.
#include "cli/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velloran::cli {

static std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

CommandRegistrar::CommandRegistrar(const Command& command) {
    registry().push_back(command);
}

const std::vector<Command>& commands() {
    return registry();
}

}  // namespace velloran::cli

namespace {

void printHelp(FILE* out) {
    auto list = velloran::cli::commands();
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    std::fprintf(out, "usage: velloran-cli COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& c : list) std::fprintf(out, "  %-12s %s\n", c.name, c.synopsis);
    std::fprintf(out,
                 "\nThe commands that work on a program folder take --dir DIR (default: the "
                 "current\ndirectory) and --quiet. Exit codes: 0 done, 1 failed, 2 usage, 3 "
                 "refused or cancelled.\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velloran::cli;
    if (argc < 2) {
        printHelp(stderr);
        return kExitUsage;
    }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        printHelp(stdout);
        return kExitOk;
    }
    for (const auto& c : commands()) {
        if (name == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "velloran-cli: unknown command '%s'\n", name.c_str());
    printHelp(stderr);
    return kExitUsage;
}
