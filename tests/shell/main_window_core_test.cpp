// The main window's core: messages from other processes' senders arrive
// through the bus and become reports, requests to the view, or Exit.
#include "shell/main_window_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

struct RecordingView : MainWindowView, ServerControlObserver {
    int hides = 0, shows = 0, radio = 0, ends = 0, trayRemoved = 0;
    void hideRequested() override { ++hides; }
    void showRequested() override { ++shows; }
    void radioChanged() override { ++radio; }
    void endMainLoop(int) override { ++ends; }
    void removeTrayIcon() override { ++trayRemoved; }
};

MainWindowOptions options(const testing::ProgramFolder& folder, int popups = -1) {
    MainWindowOptions o;
    o.caption = folder.panelTitle();
    o.server.serverCommandLine = "velloran-no-such-server";
    o.hideServerErrorPopup = popups;
    return o;
}

TEST(MainWindowCore, RequestsFromAnotherSenderReachTheView) {
    testing::ProgramFolder folder;
    RecordingView view;
    MainWindowCore core(options(folder), &view);
    core.setView(&view);
    ASSERT_TRUE(core.registerWindow());

    std::thread sender([&] {
        auto window = platform::findWindow({}, folder.panelTitle());
        ASSERT_TRUE(window);
        platform::postMessage(*window, app::WM_REQUEST_HIDE, 0, 0);
        platform::postMessage(*window, app::WM_REQUEST_SHOW, 0, 0);
        platform::postMessage(*window, app::WM_RADIO_CHANGED, 0, 0);
        uint8_t entry[200] = {};
        std::strcpy(reinterpret_cast<char*>(entry), "192.168.1.20");
        std::strcpy(reinterpret_cast<char*>(entry) + 100, "Attic");
        // A send waits until the window dispatches: the report is handled
        // before the sender goes on.
        auto result = platform::sendCopyData(*window, app::kCopyDataServerFound, 0, entry,
                                             sizeof entry, std::chrono::seconds(20));
        EXPECT_EQ(result, 1);
    });
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            core.dispatchPending();
            return core.lists().servers.entries().size() == 1;
        },
        std::chrono::seconds(20)));
    sender.join();
    EXPECT_EQ(view.hides, 1);
    EXPECT_EQ(view.shows, 1);
    EXPECT_EQ(view.radio, 1);
    EXPECT_EQ(core.lists().servers.entries()[0].name, "Attic");
    EXPECT_FALSE(core.ended());
}

TEST(MainWindowCore, ExitRequestRunsExitOnce) {
    testing::ProgramFolder folder;
    RecordingView view;
    MainWindowCore core(options(folder), &view);
    ASSERT_TRUE(core.registerWindow());
    app::ExitRequested = 0;
    auto window = platform::findWindow({}, folder.panelTitle());
    ASSERT_TRUE(window);
    platform::postMessage(*window, app::WM_REQUEST_EXIT, 0, 0);
    ASSERT_TRUE(testing::waitUntil([&] {
        core.dispatchPending();
        return core.ended();
    }));
    core.exit();
    core.timerFired(MainTimer::Watchdog);  // nothing is relaunched after Exit
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(view.trayRemoved, 1);
    EXPECT_EQ(app::ExitRequested.load(), 1);
    EXPECT_EQ(
        platform::iniReadString(app::ConsumerIniPath(), "ServerExit", "ServerExitFlag", "", 16),
        "1");
    app::ExitRequested = 0;
}

TEST(MainWindowCore, PopupCloserTimerOnlyWithTheSwitch) {
    testing::ProgramFolder folder;
    auto ids = [](const MainWindowCore& core) {
        std::vector<MainTimer> out;
        for (const MainTimerSpec& spec : core.timers()) out.push_back(spec.id);
        return out;
    };
    EXPECT_EQ(ids(MainWindowCore(options(folder, 1))),
              (std::vector{MainTimer::Watchdog, MainTimer::PopupCloser}));
    EXPECT_EQ(ids(MainWindowCore(options(folder, 0))), std::vector{MainTimer::Watchdog});
    // -1 reads the language file's switch (the test folder's is 1).
    EXPECT_EQ(ids(MainWindowCore(options(folder, -1))).size(), 2u);
}

}  // namespace
}  // namespace velloran::shell
