// The sheet's window on the bus, driven by the Qt loop: another process
// posts the hide, show and exit requests, and they take effect without any
// polling.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/configuration.h"
#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/ini.h"
#include "platform/window_bus.h"
#include "ui/shell/property_sheet.h"
#include "ui/support/ui_program_folder.h"

namespace velloran::ui {
namespace {

// A child process that finds the window by its title and posts one message.
void postFromAnotherProcess(const std::string& title, uint32_t msg) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto window = platform::findWindow({}, title);
        const bool ok = window && platform::postMessage(*window, msg, 0, 0);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "message " << msg << " not posted";
}

TEST(MainWindowBus, RequestsFromAnotherProcessArriveThroughTheQtLoop) {
    uitest::UiProgramFolder folder("HALMERIX");
    CMyPropertySheet::Options options;
    options.trayAvailable = true;
    options.server.serverCommandLine = "velloran-no-such-server";
    CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), options);
    QSignalSpy finished(&sheet, &CMyPropertySheet::finished);
    ASSERT_TRUE(sheet.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.state().hideFlagsApplied(); }, 5000));
    ASSERT_TRUE(sheet.isVisible());

    postFromAnotherProcess(folder.title(), app::WM_REQUEST_HIDE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, 10000));
    postFromAnotherProcess(folder.title(), app::WM_REQUEST_SHOW);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isVisible(); }, 10000));
    // Hiding and showing by request leave the stored flag alone.
    EXPECT_EQ(platform::iniReadInt(app::ConsumerIniPath(), "WindowHideFlag", "MainWindowFlag", 0),
              0);

    app::ExitRequested = 0;
    postFromAnotherProcess(folder.title(), app::WM_REQUEST_EXIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    EXPECT_EQ(app::ExitRequested.load(), 1);
    EXPECT_EQ(
        platform::iniReadString(app::ConsumerIniPath(), "ServerExit", "ServerExitFlag", "", 16),
        "1");
    EXPECT_FALSE(sheet.isVisible());
    app::ExitRequested = 0;
}

}  // namespace
}  // namespace velloran::ui
