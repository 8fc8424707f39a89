#include "catalogue/schedule/scheduler.h"

#include "app/configuration.h"
#include "platform/registry.h"

namespace velloran::catalogue {

namespace {

using platform::Hive;

constexpr char kDialogSection[] = "SchedulerDlg";
constexpr char kPageSection[] = "SharedFolderTag";
constexpr char kSetFailedText[] = "Fail to set refresh time!";

std::string disabledLabel() {
    return "\t" + app::languageText(kPageSection, "Scheduler_Disable_Words");
}

void armFromText(SchedulerHost& host, const std::string& text) {
    if (!host.setTimer(kRefreshTimerId, periodInterval(text, host)))
        host.setScheduleLabel(kSetFailedText);
}

}  // namespace

std::optional<std::string> readStoredSchedule() {
    return platform::regGetString(Hive::CurrentUser, kSchedulerRegistryKey,
                                  kSchedulerRegistryValue);
}

bool storeSchedule(const std::string& text) {
    return platform::regSetString(Hive::CurrentUser, kSchedulerRegistryKey, kSchedulerRegistryValue,
                                  text) == platform::kRegOk;
}

std::vector<std::string> scheduleListTexts() {
    std::vector<std::string> texts;
    for (const auto& p : kSchedulePeriods)
        texts.push_back(app::languageText(kDialogSection, p.listKey));
    return texts;
}

uint32_t periodInterval(const std::string& stored, SchedulerHost& host) {
    for (const auto& p : kSchedulePeriods) {
        if (stored == app::languageText(kDialogSection, p.listKey)) {
            host.setScheduleLabel("\t" + app::languageText(kPageSection, p.statusKey));
            return p.intervalMs;
        }
    }
    return kFallbackIntervalMs;
}

void armScheduler(SchedulerHost& host) {
    auto stored = readStoredSchedule();
    if (!stored || *stored == kSchedulerOff) {
        host.setScheduleLabel(disabledLabel());
        return;
    }
    armFromText(host, *stored);
}

SchedulerDialogState& schedulerDialogState() {
    static SchedulerDialogState state;
    return state;
}

SchedulerDialogView openSchedulerDialog() {
    SchedulerDialogState& state = schedulerDialogState();
    SchedulerDialogView view;
    view.items = scheduleListTexts();
    auto stored = readStoredSchedule();
    if (stored && *stored != kSchedulerOff) {
        for (size_t i = 0; i < view.items.size(); ++i) {
            if (view.items[i] == *stored) {
                state.selected = static_cast<int>(i);
                state.periodChosen = true;
            }
        }
    }
    view.selected = state.selected;
    view.timeOn = state.periodChosen;
    return view;
}

void acceptSchedulerDialog(bool disableOn, int listSelection) {
    SchedulerDialogState& state = schedulerDialogState();
    if (disableOn) {
        storeSchedule(kSchedulerOff);
        state.periodChosen = false;
        return;
    }
    auto items = scheduleListTexts();
    if (listSelection < 0 || listSelection >= static_cast<int>(items.size())) listSelection = 0;
    state.selected = listSelection;
    storeSchedule(items[listSelection]);
    state.periodChosen = true;
}

void onSchedulerButton(SchedulerHost& host, const std::function<bool()>& runDialog) {
    host.killTimer(kRefreshTimerId);
    if (runDialog()) {
        const SchedulerDialogState& state = schedulerDialogState();
        if (state.periodChosen) {
            std::string text = scheduleListTexts()[state.selected];
            if (!text.empty()) armFromText(host, text);
        } else {
            host.setScheduleLabel(disabledLabel());
        }
    } else {
        // Cancel: the schedule in force before the dialog goes on.
        armScheduler(host);
    }
}

void onPageTimer(int timerId, SchedulerHost& host, SchedulerActions& actions) {
    if (actions.scanJobRunning()) return;
    if (timerId == kRefreshTimerId) {
        actions.startScheduledRefreshAll();
    } else if (timerId == kUpgradeTimerId) {
        host.killTimer(kUpgradeTimerId);
        actions.startUpgradeRebuild();
    }
}

}  // namespace velloran::catalogue
