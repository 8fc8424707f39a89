// velloran-cli schedule [30m|1h|2h|4h|6h|12h|off]: the refresh schedule of the
// Shared Folder page. Without an argument it shows the stored period and what
// it means; with one it stores what the Scheduler dialog's OK stores (the
// period's list text in the language in force, or "NOVALUE" for off). The
// control panel reads the schedule when its page starts.
#include "app/configuration.h"
#include "catalogue/schedule/scheduler.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"

#include <array>
#include <cstdio>
#include <string>

namespace velloran::cli {

namespace {

namespace cat = catalogue;

// The command line's names of the six periods, in the dialog's order.
constexpr std::array<const char*, 6> kPeriodNames{"30m", "1h", "2h", "4h", "6h", "12h"};
constexpr std::array<const char*, 6> kPeriodWords{"30 minutes", "hour",    "2 hours",
                                                  "4 hours",    "6 hours", "12 hours"};

int show(bool json) {
    auto stored = cat::readStoredSchedule();
    int index = -1;
    bool off = !stored || *stored == cat::kSchedulerOff;
    if (!off) {
        // Also a period stored under another language than the one in force.
        if (auto period = cat::storedSchedulePeriod(*stored)) index = static_cast<int>(*period);
    }
    std::string storedText = stored ? *stored : "";
    std::string period = off ? "off" : index >= 0 ? kPeriodNames[index] : "1h";
    long interval = off          ? 0
                    : index >= 0 ? static_cast<long>(cat::kSchedulePeriods[index].intervalMs)
                                 : static_cast<long>(cat::kFallbackIntervalMs);
    if (json) {
        std::printf("{\"stored\":%s,\"period\":%s,\"intervalMs\":%ld,\"known\":%s}\n",
                    stored ? jsonQuote(storedText).c_str() : "null", jsonQuote(period).c_str(),
                    interval, off || index >= 0 ? "true" : "false");
        return kExitOk;
    }
    std::printf("period: %s\n", period.c_str());
    std::printf("stored: %s\n", stored ? storedText.c_str() : "(nothing)");
    if (off) {
        std::printf("means: the catalogue is refreshed only by hand (Refresh All)\n");
    } else if (index >= 0) {
        std::printf(
            "means: while the control panel runs, it refreshes the whole catalogue every "
            "%s\n",
            kPeriodWords[index]);
    } else {
        std::printf(
            "means: the stored text names no period of any language file, so the "
            "control panel refreshes every hour and its Scheduler dialog shows Disable\n");
    }
    return kExitOk;
}

const Usage kScheduleUsage = {
    "schedule",
    "[30m|1h|2h|4h|6h|12h|off]",
    "Without an argument, the stored period of the scheduled full refresh and what it means;\n"
    "with one, store it as the Scheduler dialog's OK does.",
    {kJsonOption, kDirOption, kQuietOption}};

int runSchedule(const std::vector<std::string>& argsIn) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kScheduleUsage, argsIn, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const std::vector<std::string>& args = parsed.operands;
    if (args.size() > 1) return usageError(kScheduleUsage, "one period at a time");
    CommonOptions common;
    if (!enterProgramFolder("schedule", parsed, common)) return kExitFailed;
    app::computeConfigurationPaths();
    if (args.empty()) return show(common.json);

    const std::string& choice = args[0];
    int index = -1;
    for (size_t i = 0; i < kPeriodNames.size(); ++i)
        if (choice == kPeriodNames[i]) index = static_cast<int>(i);
    if (index < 0 && choice != "off") {
        return usageError(kScheduleUsage, "unknown period '" + choice + "'");
    }
    cat::acceptSchedulerDialog(index < 0, index < 0 ? 0 : index);
    auto stored = cat::readStoredSchedule();
    std::string expected = index < 0 ? cat::kSchedulerOff : cat::scheduleListTexts()[index];
    if (!stored || *stored != expected) {
        std::fprintf(stderr, "velloran-cli schedule: the schedule could not be stored\n");
        return kExitFailed;
    }
    if (common.quiet) return kExitOk;
    return show(common.json);
}

const CommandRegistrar registrar({"schedule",
                                  "[30m|1h|2h|4h|6h|12h|off] [--json]: show or set the period of "
                                  "the scheduled full refresh",
                                  runSchedule, &kScheduleUsage});

}  // namespace

}  // namespace velloran::cli
