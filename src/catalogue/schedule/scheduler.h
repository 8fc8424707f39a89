// The refresh scheduler: the stored refresh period, the page's periodic
// refresh timer, the Scheduler button and dialog logic, and the page's timer
// handler. Toolkit-free: the page (QTimer) and `velloran-cli watch` (its own
// loop) implement SchedulerHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velloran::catalogue {

// Where the chosen period is kept (current user).
inline constexpr char kSchedulerRegistryKey[] = "Software\\Vu Zodorarod\\Scheduler\\Setting";
inline constexpr char kSchedulerRegistryValue[] = "Name";
inline constexpr char kSchedulerOff[] = "NOVALUE";

inline constexpr int kRefreshTimerId = 1;
inline constexpr int kUpgradeTimerId = 3;
inline constexpr uint32_t kUpgradeTimerMs = 100;
// A stored text that names no period of the language in force.
inline constexpr uint32_t kFallbackIntervalMs = 3600000;

struct SchedulePeriod {
    const char* listKey;    // [SchedulerDlg]: the text the dialog lists and the registry keeps
    const char* statusKey;  // [SharedFolderTag]: the page's schedule label
    uint32_t intervalMs;
};

inline constexpr std::array<SchedulePeriod, 6> kSchedulePeriods{{
    {"SCHEDULE_30MIN_TIME_TEXT", "SCHEDULE_30MIN_TEXT", 1800000},
    {"SCHEDULE_1HOUR_TIME_TEXT", "SCHEDULE_1HOUR_TEXT", 3600000},
    {"SCHEDULE_2HOUR_TIME_TEXT", "SCHEDULE_2HOUR_TEXT", 7200000},
    {"SCHEDULE_4HOUR_TIME_TEXT", "SCHEDULE_4HOUR_TEXT", 14400000},
    {"SCHEDULE_6HOUR_TIME_TEXT", "SCHEDULE_6HOUR_TEXT", 21600000},
    {"SCHEDULE_12HOUR_TIME_TEXT", "SCHEDULE_12HOUR_TEXT", 43200000},
}};

// What the scheduler needs from the page (or the headless loop).
class SchedulerHost {
  public:
    virtual ~SchedulerHost() = default;
    // Arms a periodic timer (re-arming an armed one); false when it cannot be set.
    virtual bool setTimer(int id, uint32_t intervalMs) = 0;
    virtual void killTimer(int id) = 0;
    // The page's schedule label.
    virtual void setScheduleLabel(const std::string& text) = 0;
};

// The stored setting: nullopt when the value is missing or unreadable (off).
std::optional<std::string> readStoredSchedule();
bool storeSchedule(const std::string& text);

// The six list texts of the language in force, in table order.
std::vector<std::string> scheduleListTexts();

// The period (index into kSchedulePeriods) that a stored text names: an exact,
// case-sensitive match with the list texts of the language in force, else with
// those of the other language files beside it (a period chosen before the user
// switched the language keeps its meaning); nullopt when no language file
// knows the text.
std::optional<size_t> storedSchedulePeriod(const std::string& stored);

// The interval of a stored text (storedSchedulePeriod); on a match the label
// shows TAB + the period's status text. No match: kFallbackIntervalMs and the
// label is left as it is.
uint32_t periodInterval(const std::string& stored, SchedulerHost& host);

// At page start: off (missing or "NOVALUE") shows TAB + "Scheduler_Disable_Words"
// and arms nothing; otherwise timer 1 gets periodInterval of the text
// ("Fail to set refresh time!" when it cannot be set).
void armScheduler(SchedulerHost& host);

// The dialog's state, kept for the whole run of the program.
struct SchedulerDialogState {
    int selected = 0;
    bool periodChosen = false;
};
SchedulerDialogState& schedulerDialogState();

// What the dialog shows when it opens (and updates the state from the stored
// setting: the last list text equal to it becomes the selection).
struct SchedulerDialogView {
    std::vector<std::string> items;
    int selected = 0;
    bool timeOn = false;  // the Time radio button on and the list enabled
};
SchedulerDialogView openSchedulerDialog();

// The dialog's OK: Disable stores "NOVALUE"; a period stores its list text.
void acceptSchedulerDialog(bool disableOn, int listSelection);

// The page's Scheduler button. `runDialog` shows the dialog and returns true
// for OK (after calling acceptSchedulerDialog) or false for Cancel.
void onSchedulerButton(SchedulerHost& host, const std::function<bool()>& runDialog);

// What the timer handler starts.
class SchedulerActions {
  public:
    virtual ~SchedulerActions() = default;
    virtual bool scanJobRunning() = 0;
    // Stops the change watcher and starts the scheduled refresh-all job.
    virtual void startScheduledRefreshAll() = 0;
    // Shows "Upgrade_db_Message_Words" under "Warning!" and starts Refresh All.
    virtual void startUpgradeRebuild() = 0;
};

// The page's timer handler: every tick during a scan job is dropped; timer 1
// starts the scheduled refresh (and stays armed); timer 3 is killed and starts
// the rebuild after the upgrade.
void onPageTimer(int timerId, SchedulerHost& host, SchedulerActions& actions);

}  // namespace velloran::catalogue
