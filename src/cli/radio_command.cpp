// velloran-cli radio: the internet radio stations of the program folder
// ("RadioList"). `list` prints the stations, `show` a station's title, `add`
// downloads a station playlist link exactly as a drop on the drop window
// does, and `delete` removes stations. A running control panel is told to
// refresh its station list.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"
#include "platform/window_bus.h"
#include "shell/radio/station_download.h"
#include "shell/radio/station_list.h"
#include "shell/radio/station_title.h"

namespace velloran::cli {

namespace {

// Shared by argument parsing, the help text and the registrar below.
const Usage kRadioUsage = {
    "radio",
    "[list | show NAME | add URL | delete NAME...]",
    "The internet radio stations of the program folder's station folder.",
    {kJsonOption, kDirOption, kQuietOption},
    "actions:\n"
    "  list         the station files, one name a line (--json: name and title of each)\n"
    "  show NAME    the station's title (an empty line when it has none)\n"
    "  add URL      download a station playlist link (http or https, ending in \"=NAME.pls\")\n"
    "               into the station folder, named after the station's title\n"
    "  delete NAME  delete the named station files\n"};

int usage() {
    return usageError(kRadioUsage, "unknown action or wrong arguments");
}

// The desktop program refreshes its Internet Radio List page.
void tellControlPanel() {
    // The window is found by its localized caption, so the configuration paths are computed before
    // the language text is read; when no such window exists, nothing is sent.
    app::computeConfigurationPaths();
    const std::string caption = app::languageText("PropertySheet", "Title");
    if (auto window = platform::findWindow({}, caption))
        platform::postMessage(*window, shell::WM_RADIO_CHANGED, 0, 0);
}

// Creates the station folder if it is missing, so that listing a fresh program folder prints
// nothing instead of failing.
int list(const std::string& folder, const CommonOptions& common) {
    if (!shell::ensureStationFolder(folder)) {
        std::fprintf(stderr, "velloran-cli radio: cannot create the station folder %s: %s\n",
                     folder.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    const auto names = shell::listStations(folder);
    if (!common.json) {
        for (const auto& name : names) std::printf("%s\n", name.c_str());
        return kExitOk;
    }
    std::string out = "[";
    for (const auto& name : names) {
        std::string title;
        // A title file that cannot be read still lists the station, with an empty title.
        if (auto read = shell::readStationTitleFile(folder + name)) title = *read;
        // Anything beyond the opening "[" means an object was already written, so a comma
        // separates the next one: "[{...}" becomes "[{...},{...}".
        if (out.size() > 1) out += ',';
        out += "{\"name\":" + jsonQuote(name) + ",\"title\":" + jsonQuote(title) + "}";
    }
    std::printf("%s]\n", out.c_str());
    return kExitOk;
}

int show(const std::string& folder, const std::string& name, const CommonOptions& common) {
    // The name is checked before it is appended to the folder path, and a bad name is a usage
    // error, not a failure.
    if (!shell::isPlainStationName(name)) {
        std::fprintf(stderr, "velloran-cli radio: \"%s\" is not a station name\n", name.c_str());
        return kExitUsage;
    }
    auto title = shell::readStationTitleFile(folder + name);
    if (!title) return kExitFailed;  // the reader said why
    if (common.json)
        std::printf("{\"name\":%s,\"title\":%s}\n", jsonQuote(name).c_str(),
                    jsonQuote(*title).c_str());
    else
        std::printf("%s\n", title->c_str());
    return kExitOk;
}

int add(const std::string& folder, const std::string& url, const CommonOptions& common) {
    using shell::StationDownloadStatus;
    const auto result = shell::addStationFromText(url, folder);
    if (!result.ok()) {
        std::fprintf(stderr, "velloran-cli radio add: %s\n", result.message.c_str());
        // Ignored and Refused mean the link itself was not accepted, so they exit as refused;
        // other failures exit as failed.
        const bool refused = result.status == StationDownloadStatus::Ignored ||
                             result.status == StationDownloadStatus::Refused;
        return refused ? kExitRefused : kExitFailed;
    }
    // The control panel is told only after a successful download.
    tellControlPanel();
    if (common.json) {
        std::printf("{\"name\":%s,\"title\":%s,\"replaced\":%s}\n",
                    jsonQuote(result.stationName).c_str(), jsonQuote(result.title).c_str(),
                    result.status == StationDownloadStatus::Replaced ? "true" : "false");
    } else if (!common.quiet) {
        std::printf("%s\n", result.stationName.c_str());
    }
    return kExitOk;
}

// Goes on past failed names, so "delete a b c" with b missing still deletes a and c and exits as
// failed.
int remove(const std::string& folder, const std::vector<std::string>& names,
           const CommonOptions& common) {
    int code = kExitOk;
    bool any = false;
    for (const auto& name : names) {
        if (shell::deleteStation(folder, name)) {
            any = true;
            if (!common.quiet && !common.json) std::printf("deleted %s\n", name.c_str());
            continue;
        }
        std::fprintf(stderr, "velloran-cli radio delete: %s: %s\n", name.c_str(),
                     shell::isPlainStationName(name) ? std::strerror(errno) : "not a station name");
        code = kExitFailed;
    }
    // At most one notice, sent when at least one station was deleted.
    if (any) tellControlPanel();
    return code;
}

int runRadio(const std::vector<std::string>& argsIn) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kRadioUsage, argsIn, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const std::vector<std::string>& args = parsed.operands;
    CommonOptions common;
    if (!enterProgramFolder("radio", parsed, common)) return kExitFailed;
    // No operand means list, so a bare "radio" and "radio list" behave alike.
    const std::string action = args.empty() ? "list" : args[0];
    // Read after enterProgramFolder, once the program folder is the current directory.
    const std::string folder = shell::stationFolder();
    if (action == "list" && args.size() <= 1) return list(folder, common);
    if (action == "show" && args.size() == 2) return show(folder, args[1], common);
    if (action == "add" && args.size() == 2) return add(folder, args[1], common);
    // The names after "delete" are copied into their own vector, so that remove sees only station
    // names.
    if (action == "delete" && args.size() >= 2)
        return remove(folder, {args.begin() + 1, args.end()}, common);
    // Any action with the wrong number of operands, such as "show" without a name, ends here.
    return usage();
}

const CommandRegistrar registrar({"radio",
                                  "[list | show NAME | add URL | delete NAME...]: the internet "
                                  "radio stations; add downloads a \".pls\" link as a drop does",
                                  runRadio, &kRadioUsage});

}  // namespace

}  // namespace velloran::cli
