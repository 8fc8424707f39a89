// velloran-cli rename: the System page's Apply without a screen. A valid name
// replaces "ServerName.change"; a server that runs is closed and started
// again so that it takes the new name. A refused name prints the warning of
// the language file and changes nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/configuration.h"
#include "app/server_interface.h"
#include "cli/command.h"
#include "cli/program_folder.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/system_page.h"

namespace velloran::cli {

namespace {

using namespace std::chrono_literals;

const Usage kRenameUsage = {"rename",
                            "NAME",
                            "Rename the media server (\"ServerName.change\"); a running server is "
                            "restarted under\nthe new name.",
                            {kDirOption, kQuietOption}};

bool serverWindowExists() {
    return platform::findWindow({}, app::kServerWindowTitle).has_value();
}

class WarningPrinter : public shell::SystemPageView {
  public:
    void invalidName(const std::string& message) override {
        std::fprintf(stderr, "velloran-cli rename: %s\n", message.c_str());
    }
};

int runRename(const std::vector<std::string>& argsIn) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kRenameUsage, argsIn, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const std::vector<std::string>& args = parsed.operands;
    if (args.size() != 1) return usageError(kRenameUsage, "one name is needed");
    CommonOptions common;
    if (!enterProgramFolder("rename", parsed, common)) return kExitFailed;
    app::computeConfigurationPaths();
    app::loadBrandName();

    const bool serverWasRunning = serverWindowExists();
    // A running control panel watches the server and starts it again itself
    // once it is gone; a second start from here would race its watchdog.
    const bool panelRuns = platform::NamedMutex::open(app::kInstanceMutex) != nullptr;
    std::string restart = "not running";
    int result = kExitOk;
    auto restartServer = [&] {
        if (!serverWasRunning) return true;
        if (panelRuns) {
            restart = "closed; the control panel starts it again";
            return true;
        }
        // The server reads its name when it starts: let the old one go first.
        for (auto until = std::chrono::steady_clock::now() + 10s;
             serverWindowExists() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(50ms);
        if (serverWindowExists()) {
            restart = "still closing; it keeps the old name until it is started again";
            result = kExitFailed;
            return false;
        }
        auto process = platform::Process::start(app::kServerCommandLine);
        if (!process) {
            restart = "closed, and could not be started again";
            result = kExitFailed;
            return false;
        }
        restart = "restarted (pid " + std::to_string(process->pid()) + ")";
        return true;
    };

    shell::ServerReportLists lists;
    WarningPrinter printer;
    shell::SystemPage page(lists, restartServer);
    page.setView(&printer);
    if (!page.apply(args[0])) return kExitRefused;
    if (!common.quiet) {
        std::printf("server name: %s\n", page.name().c_str());
        std::printf("server: %s\n", restart.c_str());
    }
    return result;
}

const CommandRegistrar registrar({"rename",
                                  "NAME: rename the media server (\"ServerName.change\"); a "
                                  "running server is restarted under the new name",
                                  runRename, &kRenameUsage});

}  // namespace

}  // namespace velloran::cli
