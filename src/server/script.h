// What the stand-in does after it started, for demonstrations and tests:
// reports to the control panel's main window, error pop-ups, pauses. The
// steps come from command-line options or from a script file with one step
// per line (blank lines and lines starting with '#' are skipped).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velloran::server {

enum class StepKind {
    Announce,      // announce ADDRESS NAME...          code 66
    AnnounceSelf,  // announce-self                     code 66, 127.0.0.1 and the server's name
    Gone,          // gone ADDRESS NAME...              code 88
    Client,        // client ADDRESS SIZE POSITION STATE FILE...   code 320
    Transfer,    // transfer ADDRESS SIZE STEPS FILE...  code 320 with rising progress, then state 0
    Raw,         // raw CODE LENGTH                   a payload of LENGTH zero bytes
    Popup,       // popup static|foreground|exe|richedit
    Wait,        // wait MILLISECONDS
    HideWindow,  // hide-window: the server window goes away, the process stays
    Exit,        // exit [CODE]
};

struct Step {
    StepKind kind;
    std::string address;
    std::string text;  // server name, file name or pop-up kind
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t number = 0;  // state, steps, code, length, milliseconds or exit code
};

// One step from its words (the command and its arguments); the last text
// argument takes the rest of the words, joined by single blanks. nullopt
// (with `error` set) for an unknown command or missing arguments.
std::optional<Step> parseStep(const std::vector<std::string>& words, std::string& error);

// Every step of a script file; false (with `error` naming the line) when a
// line cannot be read or the file cannot be opened.
bool readScript(const std::string& path, std::vector<Step>& steps, std::string& error);

// The number of words a command takes on the command line (after --name),
// or -1 for an unknown command.
int optionWordCount(const std::string& command);

}  // namespace velloran::server
