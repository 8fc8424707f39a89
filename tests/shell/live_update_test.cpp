/*
 * Covers the live update in three steps. First, the file list names the installation and ends with
 * a "NULL" entry. Next, SystemPage::update copies the installation into the live-update folder
 * before rewriting consumer.ini, so the copy keeps the values from before; files that are missing
 * are skipped, and the updater then runs from the copy inside the program folder. Last, with the
 * server launched, the first watchdog tick starts the updater only when the previous run left
 * LiveUpdateButton at 0. The updater here is a script that writes its working folder to a marker
 * file.
 */
#include "shell/live_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/server_control.h"
#include "shell/server_lists.h"
#include "shell/support/program_folder.h"
#include "shell/support/stand_in.h"
#include "shell/system_page.h"

namespace velloran::shell {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Answers "(none)" when the key is missing, so an absent value can be told apart from an empty
// one.
std::string ini(const std::string& path, const char* section, const char* key) {
    return platform::iniReadString(path, section, key, "(none)", 2048);
}

TEST(LiveUpdateFileList, NamesTheInstallationAndEndsWithNull) {
    auto list = liveUpdateFileList();
    ASSERT_FALSE(list.empty());
    EXPECT_STREQ(list.back(), "NULL");
    std::vector<std::string> names(list.begin(), list.end());
    for (const char* expected :
         {"ares.dll", "rereva.dll", "Velloran", "VararAderav", "velloran-cli", "consumer.ini",
          "language.ini", "language/language_configure00.ini", "language/language_configure05.ini"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

class LiveUpdateTest : public ::testing::Test {
  protected:
    testing::ProgramFolder folder{{.brand = "TAVRO"}};
    std::string liveFolder = folder.root() + "/system/VararAderavDump/LiveUpdate";
    std::string marker = folder.root() + "/updater-ran";

    void SetUp() override {
        // The flag is a process-wide global, so it is cleared before each test.
        app::ExitRequested = 0;
        // The updater of this test only records that it ran, and where.
        testing::writeScript(folder.path("DADevava.exe"), "pwd > \"" + marker + "\"\n");
    }
    std::string copyOf(const std::string& name) const { return liveFolder + "/" + name; }
};

TEST_F(LiveUpdateTest, UpdateWritesTheSettingsWhileTheCopyKeepsTheValuesFromBefore) {
    folder.write("consumer.ini",
                 "[ConsumerName]\nname=TAVRO\n[LiveUpdate]\nLiveUpdateButton=0\n[GUI]\n"
                 "workdir=/old/place\n");
    folder.write("ares.dll", "catalogue");
    folder.write("language/language_configure05.ini", "[x]\n");
    // No "rereva.dll", no "videoi.exe", no programs: they are skipped.

    ServerReportLists lists;
    SystemPage page(lists, {});
    LiveUpdate liveUpdate(liveFolder);
    page.update(liveUpdate);

    std::string consumer = folder.path("consumer.ini");
    EXPECT_EQ(ini(consumer, "LiveUpdate", "LiveUpdateButton"), "1");
    // The settings now point at the program folder and the live-update folder.
    EXPECT_EQ(ini(consumer, "GUI", "workdir"), folder.dir());
    EXPECT_EQ(ini(consumer, "GUI", "fullpath"), folder.dir() + "/Velloran");
    EXPECT_EQ(ini(consumer, "LiveUpdate", "LiveUpdatePath"), liveFolder);

    // The copy still holds 0 and /old/place, so it was taken before the settings were rewritten.
    EXPECT_EQ(ini(copyOf("consumer.ini"), "LiveUpdate", "LiveUpdateButton"), "0");
    EXPECT_EQ(ini(copyOf("consumer.ini"), "GUI", "workdir"), "/old/place");
    EXPECT_TRUE(std::filesystem::exists(copyOf("ares.dll")));
    EXPECT_TRUE(std::filesystem::exists(copyOf("language/language_configure05.ini")));
    EXPECT_TRUE(std::filesystem::exists(copyOf("language.ini")));
    EXPECT_FALSE(std::filesystem::exists(copyOf("rereva.dll")));

    // The updater runs from the live-update folder's copy, in the program folder.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(marker); }));
    std::string ranIn;
    // The marker can exist before pwd has written to it, so the wait is for non-empty contents.
    ASSERT_TRUE(waitUntil([&] {
        ranIn = testing::ProgramFolder::readAbsolute(marker);
        return !ranIn.empty();
    }));
    EXPECT_EQ(ranIn, folder.dir() + "\n");
}

TEST_F(LiveUpdateTest, MissingUpdaterIsNoError) {
    std::filesystem::remove(folder.path("DADevava.exe"));
    LiveUpdate liveUpdate(liveFolder);
    // A missing updater gives no process and no error, yet the button is still set to 1.
    EXPECT_EQ(liveUpdate.update(), nullptr);
    EXPECT_EQ(ini(folder.path("consumer.ini"), "LiveUpdate", "LiveUpdateButton"), "1");
}

// The first watchdog tick of a TAVRO run starts the updater when the
// previous run left "LiveUpdateButton" at 0, and not when it left 1.
class AutomaticCheckTest : public LiveUpdateTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutomaticCheckTest, FollowsThePreviousRunsButton) {
    folder.write("consumer.ini", "[ConsumerName]\nname=TAVRO\n[LiveUpdate]\nLiveUpdateButton=" +
                                     std::to_string(GetParam()) + "\n");
    ServerControlOptions options;
    options.serverCommandLine = testing::standInCommandLine();
    options.liveUpdateFolder = liveFolder;
    ServerControl control(options);
    control.launch();
    // The first tick comes when the server has had time to show its window.
    ASSERT_TRUE(
        waitUntil([] { return platform::findWindow({}, app::kServerWindowTitle).has_value(); }));
    // After launch the file holds 0 whatever was written, so the choice made at the tick cannot
    // rest on the file as it now stands.
    EXPECT_EQ(ini(folder.path("consumer.ini"), "LiveUpdate", "LiveUpdateButton"), "0");
    control.watchdogTick();
    if (GetParam() == 0) {
        ASSERT_NE(control.updaterProcess(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(marker); }));
    } else {
        EXPECT_EQ(control.updaterProcess(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
    // The updater is copied into the live-update folder in both cases, whether or not it is
    // started.
    EXPECT_TRUE(std::filesystem::exists(copyOf("DADevava.exe")));
    control.exit();
    // The server must end with code 0 within 5 s; closeAllServers then clears any server windows
    // left for the next run.
    EXPECT_EQ(control.waitForServer(5s), 0);
    testing::closeAllServers();
}

INSTANTIATE_TEST_SUITE_P(PreviousRun, AutomaticCheckTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace velloran::shell
