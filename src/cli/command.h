// velloran-cli commands register themselves here; main() dispatches by name.
#pragma once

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
};

// Called from a static object in each command's file.
struct CommandRegistrar {
    explicit CommandRegistrar(const Command& command);
};

const std::vector<Command>& commands();

}  // namespace velloran::cli
