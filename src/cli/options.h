// The command line of every velloran-cli command: each command declares its
// arguments and options once, and the same declaration parses the command
// line and prints `velloran-cli COMMAND --help`.
//
// Options are taken where they stand: an option that takes a value takes the
// next argument whatever it looks like (`add PATH --name -q` names the folder
// "-q"), `--` ends the options (every later argument is an operand, even one
// starting with '-'), and `--opt=VALUE` is the same as `--opt VALUE`.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::cli {

struct Option {
    const char* name;       // "--name"
    const char* shortName;  // "-q", or nullptr
    const char* value;      // the value's placeholder ("NAME"), or nullptr for a switch
    const char* help;       // one line
};

// The options shared by the commands that work on a program folder.
extern const Option kDirOption;    // --dir DIR
extern const Option kQuietOption;  // --quiet, -q
extern const Option kJsonOption;   // --json

struct Usage {
    const char* command;   // "add"
    const char* operands;  // "PATH", "[TREEPATH]", "FILE...", "" for none
    const char* summary;   // one line: what the command does
    std::vector<Option> options;
    const char* details = nullptr;  // more text after the options, or nullptr
};

// What a command line gave.
struct Arguments {
    std::vector<std::pair<std::string, std::string>> given;  // option name, value ("" for a switch)
    std::vector<std::string> operands;                       // in order

    bool has(std::string_view option) const;
    // The value the option was last given ("" when it was not given).
    std::string value(std::string_view option) const;
};

enum ParseResult {
    kParsed,       // go on with the command
    kHelpPrinted,  // --help: the usage went to standard output; exit 0
    kParseFailed,  // the reason and the usage line went to standard error; exit 2
};

ParseResult parseArguments(const Usage& usage, const std::vector<std::string>& args,
                           Arguments& out);

// "usage: velloran-cli add PATH [--name NAME] [--dir DIR] [--quiet]"
std::string usageLine(const Usage& usage);
// The whole help of a command: usage line, summary, one line per option.
void printHelp(const Usage& usage, std::FILE* out);

// Prints "velloran-cli COMMAND: MESSAGE" and the usage line to standard error;
// returns the usage exit code.
int usageError(const Usage& usage, const std::string& message);

}  // namespace velloran::cli
