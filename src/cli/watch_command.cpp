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

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace velloran::cli {

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void onWatchStop(int) {
    stopRequested.store(true);
}

int runWatch(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    CommonOptions common;
    if (!takeCommonOptions(args, common)) return kExitUsage;
    if (!args.empty()) {
        std::fprintf(stderr, "usage: velloran-cli watch [--dir DIR] [--quiet]\n");
        return kExitUsage;
    }
    if (refuseWhileControlPanelRuns("watch")) return kExitRefused;

    app::computeConfigurationPaths();
    app::loadBrandName();
    app::ResetScanTypeList();
    app::createWorkingFolders();

    stopRequested.store(false);
    std::signal(SIGINT, onWatchStop);
    std::signal(SIGTERM, onWatchStop);

    bool quiet = common.quiet;
    catalogue::watch::CatalogueKeeper keeper([quiet](const std::string& line) {
        if (quiet) return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    if (!keeper.start()) {
        std::fprintf(stderr, "velloran-cli watch: the catalogue of this folder cannot be used\n");
        return kExitFailed;
    }
    if (keeper.folders().empty() && !quiet)
        std::printf("no shared folder yet: add one with velloran-cli add PATH\n");
    while (!stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keeper.stop();
    if (!quiet) std::printf("stopped\n");
    return kExitOk;
}

const CommandRegistrar registrar({"watch",
                                  "keep the catalogue current: apply and publish folder changes "
                                  "and the scheduled refresh until stopped",
                                  runWatch});

}  // namespace

}  // namespace velloran::cli
