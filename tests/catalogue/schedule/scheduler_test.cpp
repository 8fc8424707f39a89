/*
 * Tests the refresh scheduler: choosing a period in its dialog, storing it, arming the refresh
 * timer from the stored text, labelling the page and handling timer ticks. RecordingHost stands in
 * for the page, keeping armed timers by id and the label, and can refuse every timer.
 * RecordingActions counts the refreshes and rebuilds the scheduler asks for, and can claim that a
 * scan is running. Each test gets a fresh temporary folder for the language file and the platform
 * root, and clears the shared dialog state so choices do not leak between tests.
 */
#include "catalogue/schedule/scheduler.h"

#include "app/configuration.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace velloran::catalogue;

namespace {

class RecordingHost : public SchedulerHost {
  public:
    // A refused timer is not recorded, so tests can tell from timers whether arming succeeded.
    bool setTimer(int id, uint32_t ms) override {
        if (failTimers) return false;
        timers[id] = ms;
        return true;
    }
    void killTimer(int id) override { timers.erase(id); }
    void setScheduleLabel(const std::string& text) override { label = text; }

    std::map<int, uint32_t> timers;
    // Starts at a marker value so a test can tell that no label was set at all.
    std::string label = "(unchanged)";
    bool failTimers = false;
};

class RecordingActions : public SchedulerActions {
  public:
    bool scanJobRunning() override { return running; }
    void startScheduledRefreshAll() override { refreshes++; }
    void startUpgradeRebuild() override { rebuilds++; }
    bool running = false;
    int refreshes = 0;
    int rebuilds = 0;
};

class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place; the platform root and the language and configuration
        // files all live under the folder that TearDown removes.
        char tmpl[] = "/tmp/velloran-sched-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("VELLORAN_PLATFORM_ROOT", (dir_ / "platform").c_str(), 1);
        writeLanguage("4 hours");
        // Clears the dialog state kept between calls, so one test's choices are not seen by the
        // next.
        schedulerDialogState() = {};
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the six period texts in dialog order, 30 minutes to 12 hours, with the 4-hour text
    // given by the caller, plus the label texts. It then makes that file the configuration in
    // force.
    void writeLanguage(const std::string& fourHours) {
        fs::path lang = dir_ / "language.ini";
        std::ofstream(lang) << "[SchedulerDlg]\n"
                               "SCHEDULE_30MIN_TIME_TEXT=30 minutes\n"
                               "SCHEDULE_1HOUR_TIME_TEXT=1 hour\n"
                               "SCHEDULE_2HOUR_TIME_TEXT=2 hours\n"
                               "SCHEDULE_4HOUR_TIME_TEXT="
                            << fourHours
                            << "\n"
                               "SCHEDULE_6HOUR_TIME_TEXT=6 hours\n"
                               "SCHEDULE_12HOUR_TIME_TEXT=12 hours\n"
                               "[SharedFolderTag]\n"
                               "SCHEDULE_4HOUR_TEXT=Refresh every 4 hours\n"
                               "SCHEDULE_1HOUR_TEXT=Refresh every hour\n"
                               "Scheduler_Disable_Words=Scheduler is off\n";
        velloran::app::setConfigurationForTesting((dir_ / "consumer.ini").string(), lang.string(),
                                                  "HALMERIX");
    }

    fs::path dir_;
};

TEST_F(SchedulerTest, OkWithAPeriodStoresItsTextAndArmsItsInterval) {
    RecordingHost host;
    onSchedulerButton(host, [] {
        auto view = openSchedulerDialog();
        EXPECT_FALSE(view.timeOn);
        EXPECT_EQ(view.items.size(), 6u);
        // With false, index 3 picks the fourth item, 4 hours, in the order written by
        // writeLanguage.
        acceptSchedulerDialog(false, 3);
        return true;
    });
    EXPECT_EQ(readStoredSchedule(), std::optional<std::string>("4 hours"));
    // 4 hours is armed as 4 × 3 600 000 = 14 400 000 ms, and the label is a tab followed by the
    // SCHEDULE_4HOUR_TEXT string.
    EXPECT_EQ(host.timers.at(kRefreshTimerId), 14400000u);
    EXPECT_EQ(host.label, "\tRefresh every 4 hours");

    // The next run reads it back, and the dialog opens on it.
    RecordingHost next;
    // A new host, as at the next start: armScheduler reads the stored text back and arms the same
    // interval.
    armScheduler(next);
    EXPECT_EQ(next.timers.at(kRefreshTimerId), 14400000u);
    // Clears the state left by the accept above, so timeOn and selected come from the stored text.
    schedulerDialogState() = {};
    auto view = openSchedulerDialog();
    EXPECT_TRUE(view.timeOn);
    EXPECT_EQ(view.selected, 3);
}

TEST_F(SchedulerTest, OkWithDisableStoresNovalueAndArmsNothing) {
    RecordingHost host;
    host.timers[kRefreshTimerId] = 3600000;
    onSchedulerButton(host, [] {
        // With true the dialog is accepted as Disable: NOVALUE is stored, the timer armed
        // beforehand is killed and the disabled text is shown.
        acceptSchedulerDialog(true, 2);
        return true;
    });
    EXPECT_EQ(readStoredSchedule(), std::optional<std::string>("NOVALUE"));
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.label, "\tScheduler is off");
}

TEST_F(SchedulerTest, CancelKeepsTheScheduleInForce) {
    ASSERT_TRUE(storeSchedule("1 hour"));
    RecordingHost host;
    armScheduler(host);
    // The callback returns false, as for Cancel, so the 1-hour timer and the stored text stay as
    // they were.
    onSchedulerButton(host, [] { return false; });
    EXPECT_EQ(host.timers.at(kRefreshTimerId), 3600000u);
    EXPECT_EQ(readStoredSchedule(), std::optional<std::string>("1 hour"));
}

TEST_F(SchedulerTest, StoredTextChosenUnderAnotherShippedLanguageKeepsItsPeriod) {
    // The user chose "every 12 hours" in English, then switched to German.
    fs::create_directories(dir_ / "language");
    for (const char* number : {"00", "01", "05"}) {
        const std::string name = std::string("language_configure") + number + ".ini";
        // Copies three shipped language files from VELLORAN_RES_DIR, so the stored text can be
        // looked up across languages.
        fs::copy_file(fs::path(VELLORAN_RES_DIR) / "language" / name, dir_ / "language" / name);
    }
    const fs::path german = dir_ / "language" / "language_configure01.ini";
    velloran::app::setConfigurationForTesting((dir_ / "consumer.ini").string(), german.string(),
                                              "HALMERIX");
    ASSERT_TRUE(storeSchedule("12 hours"));

    RecordingHost host;
    armScheduler(host);
    // 12 hours, matched in another language's file, still gives 12 × 3 600 000 = 43 200 000 ms;
    // the label and the dialog item come from the language in force.
    EXPECT_EQ(host.timers.at(kRefreshTimerId), 43200000u);
    EXPECT_EQ(host.label, "\tAktualisierung alle 12 Stunden.");
    const SchedulerDialogView view = openSchedulerDialog();
    EXPECT_TRUE(view.timeOn);
    EXPECT_EQ(view.items.at(view.selected), "12 Stunden");

    // Text of a language listed after the one in force (Japanese) is found as well.
    ASSERT_TRUE(storeSchedule("30 分"));
    RecordingHost again;
    armScheduler(again);
    // 30 minutes is armed as 1 800 000 ms.
    EXPECT_EQ(again.timers.at(kRefreshTimerId), 1800000u);
}

TEST_F(SchedulerTest, StoredTextThatNoLanguageFileKnowsArmsOneHourAndLeavesTheLabel) {
    // 4 Stunden is in no file under dir_: writeLanguage's file uses 4 hours, and no language
    // folder was copied in this test.
    ASSERT_TRUE(storeSchedule("4 Stunden"));
    RecordingHost host;
    armScheduler(host);
    // Unknown text arms kFallbackIntervalMs and leaves the label untouched.
    EXPECT_EQ(host.timers.at(kRefreshTimerId), kFallbackIntervalMs);
    EXPECT_EQ(host.label, "(unchanged)");
    // ... and the dialog shows Disable.
    EXPECT_FALSE(openSchedulerDialog().timeOn);
}

TEST_F(SchedulerTest, MissingSettingIsOffAndATimerThatCannotBeSetIsShown) {
    RecordingHost off;
    // With no stored setting there is no timer, and the disabled text is shown.
    armScheduler(off);
    EXPECT_TRUE(off.timers.empty());
    EXPECT_EQ(off.label, "\tScheduler is off");

    ASSERT_TRUE(storeSchedule("4 hours"));
    RecordingHost failing;
    failing.failTimers = true;
    // A refused timer replaces the label with the failure text instead of the period text.
    armScheduler(failing);
    EXPECT_EQ(failing.label, "Fail to set refresh time!");
}

TEST_F(SchedulerTest, TimerTicksDuringAScanAreDroppedAndTheUpgradeTimerFiresOnce) {
    RecordingHost host;
    RecordingActions actions;
    host.timers[kRefreshTimerId] = 3600000;
    host.timers[kUpgradeTimerId] = kUpgradeTimerMs;

    // While a scan is running, both ticks are dropped and nothing is started.
    actions.running = true;
    onPageTimer(kRefreshTimerId, host, actions);
    onPageTimer(kUpgradeTimerId, host, actions);
    EXPECT_EQ(actions.refreshes + actions.rebuilds, 0);

    actions.running = false;
    onPageTimer(kRefreshTimerId, host, actions);
    EXPECT_EQ(actions.refreshes, 1);
    EXPECT_TRUE(host.timers.count(kRefreshTimerId));  // stays armed

    // The upgrade tick starts one rebuild and kills its own timer, unlike the refresh timer, which
    // stays armed.
    onPageTimer(kUpgradeTimerId, host, actions);
    EXPECT_EQ(actions.rebuilds, 1);
    EXPECT_FALSE(host.timers.count(kUpgradeTimerId));
}

}  // namespace
