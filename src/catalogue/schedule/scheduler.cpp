/*
 * The refresh period is kept in the current user's registry as the period's list text in the
 * language in force. That text is turned back into a table index and timer interval, also through
 * the other language files beside the one in force. The arming functions and the Scheduler button
 * drive a SchedulerHost timer and label. The dialog functions share one process-wide state:
 * openSchedulerDialog fills it from the registry, acceptSchedulerDialog updates it, and
 * onSchedulerButton reads it afterwards.
 */
#include "catalogue/schedule/scheduler.h"

#include <algorithm>

#include "app/configuration.h"
#include "platform/dir.h"
#include "platform/ini.h"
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

// periodInterval may already have set the period's label; a refused timer then replaces it with
// the failure text.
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

std::optional<size_t> storedSchedulePeriod(const std::string& stored) {
    const std::vector<std::string> current = scheduleListTexts();
    for (size_t i = 0; i < current.size(); ++i) {
        // The first matching period wins.
        if (stored == current[i]) return i;
    }
    // The text was stored under another language: find the language file that
    // lists it, in file name order so that the answer does not depend on the
    // order of the folder listing.
    const std::string languageFile = app::LanguageFilePath();
    const size_t slash = languageFile.rfind('/');
    // Only '/' is looked for, so a path with no forward slash ends the search with nullopt.
    if (slash == std::string::npos) return std::nullopt;
    const std::string folder = languageFile.substr(0, slash);
    std::vector<platform::DirEntry> entries;
    if (!platform::listDirectory(folder, entries)) return std::nullopt;
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        const std::string& name = entry.name;
        // Only files named language_configure*.ini are taken; the size check guards the suffix
        // compare.
        if (!entry.isDirectory && name.rfind("language_configure", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".ini") == 0) {
            files.push_back(folder + "/" + name);
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The file in force was already covered by the list texts above.
        if (file == languageFile) continue;
        for (size_t i = 0; i < kSchedulePeriods.size(); ++i) {
            const std::string text =
                platform::iniReadString(file, kDialogSection, kSchedulePeriods[i].listKey,
                                        app::kMissingText, app::kLanguageTextSize);
            // A key that a file lacks yields the missing-text default, which is never taken as a
            // match.
            if (text != app::kMissingText && stored == text) return i;
        }
    }
    return std::nullopt;
}

uint32_t periodInterval(const std::string& stored, SchedulerHost& host) {
    const std::optional<size_t> period = storedSchedulePeriod(stored);
    // When no language file knows the text, the interval is one hour (3600000 ms) and the label is
    // left untouched.
    if (!period) return kFallbackIntervalMs;
    const SchedulePeriod& p = kSchedulePeriods[*period];
    host.setScheduleLabel("\t" + app::languageText(kPageSection, p.statusKey));
    return p.intervalMs;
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
    // Created on first call and shared by the dialog functions and the button handler until the
    // program ends.
    static SchedulerDialogState state;
    return state;
}

SchedulerDialogView openSchedulerDialog() {
    SchedulerDialogState& state = schedulerDialogState();
    SchedulerDialogView view;
    view.items = scheduleListTexts();
    auto stored = readStoredSchedule();
    // Off or unknown stored text leaves the state from the last dialog as it was.
    if (stored && *stored != kSchedulerOff) {
        if (const std::optional<size_t> period = storedSchedulePeriod(*stored)) {
            state.selected = static_cast<int>(*period);
            state.periodChosen = true;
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
        // selected is kept, so the view still offers the last period after Disable.
        state.periodChosen = false;
        return;
    }
    auto items = scheduleListTexts();
    // An out-of-range selection such as -1 becomes 0, the 30-minute period.
    if (listSelection < 0 || listSelection >= static_cast<int>(items.size())) listSelection = 0;
    state.selected = listSelection;
    storeSchedule(items[listSelection]);
    state.periodChosen = true;
}

void onSchedulerButton(SchedulerHost& host, const std::function<bool()>& runDialog) {
    // Killed first so no refresh tick fires while the dialog is open.
    host.killTimer(kRefreshTimerId);
    if (runDialog()) {
        const SchedulerDialogState& state = schedulerDialogState();
        if (state.periodChosen) {
            // The list text is resolved again through storedSchedulePeriod, so it arms the same
            // period that was just stored.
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
    // Dropped ticks leave timer 3 armed, so the rebuild is retried one period later, once the scan
    // ends.
    if (actions.scanJobRunning()) return;
    if (timerId == kRefreshTimerId) {
        actions.startScheduledRefreshAll();
    } else if (timerId == kUpgradeTimerId) {
        host.killTimer(kUpgradeTimerId);
        actions.startUpgradeRebuild();
    }
}

}  // namespace velloran::catalogue
