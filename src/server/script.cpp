/*
 * Parses demonstration steps from lists of words, which come either from command-line options or
 * from a script file read line by line. kCommands ties each command word to its StepKind, the
 * number of words it takes as an option, and the fewest arguments it needs. parseStep checks the
 * words against that table, converts numeric arguments and fills a Step. readScript splits each
 * line on whitespace, skips blank and '#' lines, and stops at the first line that does not parse.
 */
#include "server/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace velloran::server {

namespace {

struct CommandInfo {
    const char* name;
    StepKind kind;
    // Only exit has words and minWords apart: it takes one word as a command-line option, but its
    // code may be left out in a script.
    int words;  // arguments on the command line
    int minWords;
};

constexpr CommandInfo kCommands[] = {
    {"announce", StepKind::Announce, 2, 2},
    {"announce-self", StepKind::AnnounceSelf, 0, 0},
    {"gone", StepKind::Gone, 2, 2},
    {"client", StepKind::Client, 5, 5},
    {"transfer", StepKind::Transfer, 4, 4},
    {"raw", StepKind::Raw, 2, 2},
    {"popup", StepKind::Popup, 1, 1},
    {"wait", StepKind::Wait, 1, 1},
    {"hide-window", StepKind::HideWindow, 0, 0},
    {"exit", StepKind::Exit, 1, 0},
};

const CommandInfo* findCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

bool number(const std::string& word, uint64_t& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    // The whole word must be digits that fit in uint64_t: "12x", "-1" and "+3" fail, and "007"
    // gives 7.
    return ec == std::errc() && end == word.data() + word.size();
}

std::string joinFrom(const std::vector<std::string>& words, size_t from) {
    std::string text;
    // Words are joined with single blanks, so runs of spaces in the line are not kept; a from past
    // the end gives "".
    for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
    return text;
}

}  // namespace

int optionWordCount(const std::string& command) {
    const CommandInfo* info = findCommand(command);
    return info ? info->words : -1;
}

std::optional<Step> parseStep(const std::vector<std::string>& words, std::string& error) {
    if (words.empty()) {
        error = "empty step";
        return std::nullopt;
    }
    const CommandInfo* info = findCommand(words[0]);
    if (!info) {
        error = "unknown step '" + words[0] + "'";
        return std::nullopt;
    }
    // Only a lower bound is checked. Extra words go into text for the commands that take a name,
    // and are otherwise ignored: "wait 10 20" waits 10.
    if (int(words.size()) - 1 < info->minWords) {
        error = "'" + words[0] + "' needs " + std::to_string(info->minWords) + " arguments";
        return std::nullopt;
    }
    // Fields that a kind does not use stay empty or zero.
    Step step{info->kind, {}, {}, 0, 0, 0};
    auto num = [&](size_t i, uint64_t& out) {
        if (number(words[i], out)) return true;
        error = "'" + words[0] + "': '" + words[i] + "' is not a number";
        return false;
    };
    switch (info->kind) {
        case StepKind::Announce:
        case StepKind::Gone:
            step.address = words[1];
            step.text = joinFrom(words, 2);
            break;
        case StepKind::Client:
            step.address = words[1];
            // client ADDRESS SIZE POSITION STATE FILE...: the state goes into number.
            if (!num(2, step.size) || !num(3, step.position) || !num(4, step.number))
                return std::nullopt;
            step.text = joinFrom(words, 5);
            break;
        case StepKind::Transfer:
            step.address = words[1];
            if (!num(2, step.size) || !num(3, step.number)) return std::nullopt;
            // A step count of 0 is taken as 1.
            if (step.number == 0) step.number = 1;
            step.text = joinFrom(words, 4);
            break;
        case StepKind::Raw:
            // raw CODE LENGTH: the code goes into number and the length into size.
            if (!num(1, step.number) || !num(2, step.size)) return std::nullopt;
            break;
        case StepKind::Popup:
            step.text = words[1];
            if (step.text != "static" && step.text != "foreground" && step.text != "exe" &&
                step.text != "richedit") {
                error =
                    "unknown pop-up kind '" + step.text + "' (static, foreground, exe or richedit)";
                return std::nullopt;
            }
            break;
        case StepKind::Wait:
            if (!num(1, step.number)) return std::nullopt;
            break;
        case StepKind::Exit:
            // A bare "exit" leaves number at 0.
            if (words.size() > 1 && !num(1, step.number)) return std::nullopt;
            break;
        case StepKind::AnnounceSelf:
        case StepKind::HideWindow:
            break;
    }
    return step;
}

bool readScript(const std::string& path, std::vector<Step>& steps, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open the script " + path;
        return false;
    }
    std::string line;
    // lineNo counts every line, blank and comment lines included, so an error names the line as it
    // stands in the file.
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string w; words >> w;) parts.push_back(w);
        // parts[0] is never empty, since >> yields no empty words. A comment is recognised only by
        // the first character of the first word, so a '#' after a command is just another
        // argument.
        if (parts.empty() || parts[0][0] == '#') continue;
        std::string stepError;
        auto step = parseStep(parts, stepError);
        if (!step) {
            error = path + ":" + std::to_string(lineNo) + ": " + stepError;
            return false;
        }
        // Steps are appended to what steps already holds; when a later line fails, the steps read
        // before it stay there.
        steps.push_back(*step);
    }
    return true;
}

}  // namespace velloran::server
