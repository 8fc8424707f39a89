// velloran-cli watch: keeps a program folder's catalogue current in the
// foreground, as the Shared Folder page does while the control panel runs:
// the folder change watcher applies and publishes every change, and the
// stored schedule runs the full refresh. SIGINT or SIGTERM stops it cleanly.
#include "app/configuration.h"
#include "app/folders.h"
#include "app/scan_type_list.h"
#include "catalogue/watch/catalogue_keeper.h"
#include "cli/command.h"
#include "cli/program_folder.h"
#include "cli/timestamp.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace velloran::cli {

namespace {

// The signal handler sets this flag, and runWatch's loop polls it.
std::atomic<bool> stopRequested{false};

// The handler only sets the flag and does no other work inside the signal.
extern "C" void onWatchStop(int) {
    stopRequested.store(true);
}

const Usage kWatchUsage = {
    "watch",
    "",
    "Keep the catalogue current in the foreground: apply and publish every file or folder that\n"
    "appears, disappears or is renamed in a shared folder, and run the scheduled refresh, until\n"
    "SIGINT or SIGTERM. One line, led by the local time, for each change and publish.",
    {kDirOption, kQuietOption}};

// Each line starts with timestampNow(). It is flushed at once, so it shows up without delay even
// when stdout is a pipe or a file.
void printLine(const std::string& line) {
    std::printf("%s %s\n", timestampNow().c_str(), line.c_str());
    std::fflush(stdout);
}

int runWatch(const std::vector<std::string>& args) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kWatchUsage, args, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    if (!parsed.operands.empty()) return usageError(kWatchUsage, "takes no arguments");
    CommonOptions common;
    if (!enterProgramFolder("watch", parsed, common)) return kExitFailed;
    // The watch refuses to run while the control panel does.
    if (refuseWhileControlPanelRuns("watch")) return kExitRefused;

    // Application paths, brand name, scan types and working folders are set up before the keeper
    // starts.
    app::computeConfigurationPaths();
    app::loadBrandName();
    app::ResetScanTypeList();
    app::createWorkingFolders();

    // The flag is cleared before the handlers are installed, so a stop left over from an earlier
    // run in this process cannot end this one at once.
    stopRequested.store(false);
    std::signal(SIGINT, onWatchStop);
    std::signal(SIGTERM, onWatchStop);

    bool quiet = common.quiet;
    // The keeper reports each change and publish through this callback. With quiet, the lines are
    // dropped.
    catalogue::watch::CatalogueKeeper keeper([quiet](const std::string& line) {
        if (!quiet) printLine(line);
    });
    if (!keeper.start()) {
        std::fprintf(stderr, "velloran-cli watch: the catalogue of this folder cannot be used\n");
        return kExitFailed;
    }
    if (keeper.folders().empty() && !quiet)
        printLine("no shared folder yet: add one with velloran-cli add PATH");
    while (!stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A stop is noticed within about 100 ms of the signal. Only then is the keeper stopped,
    // outside the signal handler.
    keeper.stop();
    if (!quiet) printLine("stopped");
    return kExitOk;
}

const CommandRegistrar registrar({"watch",
                                  "keep the catalogue current: apply and publish folder changes "
                                  "and the scheduled refresh until stopped",
                                  runWatch, &kWatchUsage});

}  // namespace

}  // namespace velloran::cli
