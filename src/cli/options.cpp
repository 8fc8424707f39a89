/*
 * Parses a command's arguments against its declared Usage, and builds the help and usage-error
 * texts from that same declaration. parseArguments fills an Arguments with each option in the
 * order given and the operands in order. has and value then scan that list, so a repeated option
 * keeps every occurrence and value returns the last one. usageLine feeds both printHelp and
 * usageError, so the help and the error messages show the same line.
 */
#include "cli/options.h"

#include "cli/command.h"

namespace velloran::cli {

const Option kDirOption = {"--dir", nullptr, "DIR",
                           "the program folder (default: the current directory)"};
const Option kQuietOption = {"--quiet", "-q", nullptr, "print nothing but errors"};
const Option kJsonOption = {"--json", nullptr, nullptr, "one JSON object a line"};

bool Arguments::has(std::string_view option) const {
    for (const auto& [name, value] : given)
        if (name == option) return true;
    return false;
}

// Scans every entry so the last wins: `--dir a --dir b` gives "b". A switch and an absent option
// both give "".
std::string Arguments::value(std::string_view option) const {
    std::string last;
    for (const auto& [name, value] : given)
        if (name == option) last = value;
    return last;
}

namespace {

// Matches the long name, or the short name when one is declared; `--dir=x` arrives here already
// cut to `--dir`.
const Option* findOption(const Usage& usage, std::string_view word) {
    for (const Option& o : usage.options) {
        if (word == o.name || (o.shortName && word == o.shortName)) return &o;
    }
    return nullptr;
}

}  // namespace

ParseResult parseArguments(const Usage& usage, const std::vector<std::string>& args,
                           Arguments& out) {
    // Reset first, so a reused Arguments keeps nothing from an earlier parse.
    out = Arguments();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is an operand (standard input, by convention).
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            out.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Handled before any lookup in usage.options, so it works for every command and stops
        // parsing at once: later arguments are not checked.
        if (a == "--help" || a == "-h") {
            printHelp(usage, stdout);
            return kHelpPrinted;
        }
        std::string word = a;
        std::string inlineValue;
        bool hasInlineValue = false;
        size_t eq = a.find('=');
        // Only long options split at the first '=': `--name=a=b` gives the value "a=b", while
        // `-q=x` stays whole and is reported as unknown.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            word = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
            hasInlineValue = true;
        }
        const Option* option = findOption(usage, word);
        if (!option) {
            usageError(usage, "unknown option " + a);
            return kParseFailed;
        }
        if (!option->value) {
            if (hasInlineValue) {
                usageError(usage, std::string(option->name) + " takes no value");
                return kParseFailed;
            }
            out.given.emplace_back(option->name, std::string());
            continue;
        }
        if (hasInlineValue) {
            out.given.emplace_back(option->name, inlineValue);
        } else if (i + 1 < args.size()) {
            out.given.emplace_back(option->name, args[++i]);
        } else {
            usageError(usage, std::string(option->name) + " needs " + option->value);
            return kParseFailed;
        }
    }
    return kParsed;
}

std::string usageLine(const Usage& usage) {
    std::string line = std::string("usage: velloran-cli ") + usage.command;
    if (usage.operands && *usage.operands) line += std::string(" ") + usage.operands;
    for (const Option& o : usage.options) {
        line += std::string(" [") + o.name;
        if (o.value) line += std::string(" ") + o.value;
        line += "]";
    }
    return line;
}

void printHelp(const Usage& usage, std::FILE* out) {
    std::fprintf(out, "%s\n\n%s\n", usageLine(usage).c_str(), usage.summary);
    std::fprintf(out, "\noptions:\n");
    std::vector<Option> all = usage.options;
    // --help is added only to the printed list, not to usage.options, because parseArguments
    // answers it before any lookup.
    all.push_back({"--help", "-h", nullptr, "print this help"});
    for (const Option& o : all) {
        std::string left = o.shortName ? std::string(o.shortName) + ", " + o.name : o.name;
        if (o.value) left += std::string(" ") + o.value;
        std::fprintf(out, "  %-22s %s\n", left.c_str(), o.help);
    }
    if (usage.details) std::fprintf(out, "\n%s", usage.details);
    std::fprintf(out, "\nExit codes: 0 done, 1 failed, 2 usage, 3 refused or cancelled.\n");
}

int usageError(const Usage& usage, const std::string& message) {
    std::fprintf(stderr, "velloran-cli %s: %s\n%s\n", usage.command, message.c_str(),
                 usageLine(usage).c_str());
    return kExitUsage;
}

}  // namespace velloran::cli
