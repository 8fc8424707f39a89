// velloran-cli commands register themselves here; main() dispatches by name.
#pragma once

#include "cli/options.h"

#include <string>
#include <vector>

namespace velloran::cli {

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;

struct Command {
    const char* name;
    const char* synopsis;                              // one line for `velloran-cli help`
    int (*run)(const std::vector<std::string>& args);  // args after the command name
    // The command's arguments and options, for `velloran-cli help COMMAND`
    // (its own --help is handled by parseArguments).
    const Usage* usage = nullptr;
};

// Called from a static object in each command's file.
struct CommandRegistrar {
    explicit CommandRegistrar(const Command& command);
};

const std::vector<Command>& commands();

// "1 folder", "2 folders", "0 files": a count with its noun in agreement.
std::string countOf(long long n, const char* one, const char* many);

}  // namespace velloran::cli
