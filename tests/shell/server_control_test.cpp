// The server control against the real stand-in server, in a temporary
// program folder.
#include "shell/server_control.h"

#include <gtest/gtest.h>

#include <csignal>

#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/server_lists.h"
#include "shell/support/program_folder.h"
#include "shell/support/stand_in.h"
#include "shell/system_page.h"

namespace velloran::shell {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

struct RecordingObserver : ServerControlObserver {
    int trayRemoved = 0, loopEnded = -1, started = 0, failed = 0;
    void removeTrayIcon() override { ++trayRemoved; }
    void endMainLoop(int result) override { loopEnded = result; }
    void serverStarted(int) override { ++started; }
    void serverStartFailed() override { ++failed; }
};

bool serverWindowExists() {
    return platform::findWindow({}, app::kServerWindowTitle).has_value();
}

class ServerControlTest : public ::testing::Test {
  protected:
    testing::ProgramFolder folder;
    RecordingObserver observer;
    std::unique_ptr<ServerControl> control;

    void SetUp() override {
        app::ExitRequested = 0;
        ServerControlOptions options;
        options.serverCommandLine = testing::standInCommandLine();
        options.watchdogPeriod = 200ms;
        options.liveUpdateFolder = folder.root() + "/liveupdate";
        control = std::make_unique<ServerControl>(options, &observer);
    }
    void TearDown() override {
        // Whatever is still running of this test's servers ends with it.
        testing::closeAllServers();
        if (control->serverProcess()) control->serverProcess()->terminate(1);
    }
    std::string exitFlag() const {
        return platform::iniReadString(folder.path("consumer.ini"), "ServerExit", "ServerExitFlag",
                                       "", 8);
    }
};

TEST_F(ServerControlTest, LaunchRelaunchAfterAKillAndExit) {
    control->launch();
    ASSERT_TRUE(waitUntil(serverWindowExists));
    EXPECT_TRUE(waitUntil([&] { return folder.countInServerLog("catalogue:") == 1; }));

    // Killed outright, the server is started again by the next tick.
    ::kill(control->serverProcess()->pid(), SIGKILL);
    ASSERT_TRUE(control->serverProcess()->wait(3s));
    control->watchdogTick();
    EXPECT_EQ(observer.started, 2);
    ASSERT_TRUE(waitUntil(serverWindowExists));
    EXPECT_TRUE(waitUntil([&] { return folder.countInServerLog("started") == 2; }));

    // A tick with the window present starts nothing.
    control->watchdogTick();
    EXPECT_EQ(observer.started, 2);

    control->exit();
    EXPECT_EQ(exitFlag(), "1");
    EXPECT_EQ(control->waitForServer(5s), 0);
    EXPECT_EQ(folder.countInServerLog("closing (WM_CLOSE)"), 1);
    EXPECT_EQ(observer.trayRemoved, 1);
    EXPECT_EQ(observer.loopEnded, 1);
    EXPECT_EQ(app::ExitRequested, 1);
}

TEST_F(ServerControlTest, ExitTerminatesAServerWhoseWindowIsGone) {
    folder.write("VararAderav.script", "hide-window\n");
    control->launch();
    ASSERT_TRUE(waitUntil([&] { return folder.countInServerLog("window removed") == 1; }));
    control->exit();
    EXPECT_EQ(exitFlag(), "1");
    EXPECT_EQ(control->waitForServer(5s), kTerminateExitCode);
}

TEST_F(ServerControlTest, AFailedRestartTerminatesThePreviousServer) {
    folder.write("VararAderav.script", "hide-window\n");
    control->launch();
    ASSERT_TRUE(waitUntil([&] { return folder.countInServerLog("window removed") == 1; }));
    control->setServerCommandLine(folder.root() + "/no-such-server");
    control->watchdogTick();
    EXPECT_EQ(observer.failed, 1);
    EXPECT_EQ(control->waitForServer(5s), kTerminateExitCode);
}

TEST_F(ServerControlTest, ApplyRestartsTheServerUnderItsNewName) {
    folder.write("ServerName.change", "Old Name");
    control->launch();
    ASSERT_TRUE(waitUntil([&] { return folder.countInServerLog("name: Old Name") == 1; }));

    ServerReportLists lists;
    SystemPage page(lists, [&] { return control->startUnrecordedServer(); });
    page.activate();
    EXPECT_EQ(page.name(), "Old Name");
    EXPECT_FALSE(page.apply(" Leading space"));
    EXPECT_FALSE(page.apply(std::string(64, 'x')));
    ASSERT_TRUE(page.apply("New Name"));
    EXPECT_EQ(folder.read("ServerName.change"), "New Name");
    EXPECT_EQ(control->waitForServer(5s), 0);  // the old server was closed
    EXPECT_TRUE(waitUntil([&] { return folder.countInServerLog("name: New Name") == 1; }));
    EXPECT_TRUE(waitUntil(serverWindowExists));
}

}  // namespace
}  // namespace velloran::shell
