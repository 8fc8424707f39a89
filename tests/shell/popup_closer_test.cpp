// The pop-up closer against real pop-ups opened by the stand-in server.
#include "shell/popup_closer.h"

#include "app/server_interface.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/support/program_folder.h"
#include "shell/support/stand_in.h"

namespace velloran::shell {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

struct Case {
    const char* kind;
    const char* title;
    PopupAction action;
    const char* closedBy;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.kind; }
};

class PopupCloserTest : public ::testing::TestWithParam<Case> {
  protected:
    testing::ProgramFolder folder;
};

TEST_P(PopupCloserTest, ClosesEachKindWithinASecond) {
    const Case& c = GetParam();
    auto standIn = testing::startStandIn({"--report-only", "--popup", c.kind});
    ASSERT_TRUE(standIn);
    ASSERT_TRUE(waitUntil([&] { return platform::findWindow({}, c.title).has_value(); }));

    PopupCloser closer;
    EXPECT_EQ(closer.tick(), c.action);
    EXPECT_TRUE(waitUntil(
        [&] {
            return folder.countInServerLog(std::string("pop-up ") + c.kind + " closed by " +
                                           c.closedBy) == 1;
        },
        1s));
    // With its only pop-up closed, the stand-in ends.
    EXPECT_EQ(standIn->wait(3s), 0);
    EXPECT_EQ(closer.tick(), PopupAction::None);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PopupCloserTest,
    ::testing::Values(Case{"static", "Vararaderav", PopupAction::ClosedStatic, "WM_CLOSE"},
                      Case{"foreground", "Vararaderav.exe - Application Error",
                           PopupAction::QuitForeground, "WM_QUIT"},
                      Case{"exe", "Vararaderav.exe", PopupAction::ClosedExe, "WM_CLOSE"},
                      Case{"richedit", "Media Server", PopupAction::ClosedRichEdit, "WM_CLOSE"}),
    [](const auto& info) { return std::string(info.param.kind); });

TEST(PopupCloser, OneRulePerTickInOrderAndOtherWindowsAreLeftAlone) {
    testing::ProgramFolder folder;
    // Look-alikes that no rule matches: a "Vararaderav" whose static text is
    // not empty, a "Media Server" without the rich edit child.
    auto lookAlike =
        platform::WindowEndpoint::create("Vararaderav", "#32770", {{"Static", "Working"}});
    auto mainWindow = platform::WindowEndpoint::create("Media Server", "VelloranMainWindow");
    ASSERT_TRUE(lookAlike && mainWindow);
    PopupCloser closer([] { return std::optional<platform::WindowRef>(); });
    EXPECT_EQ(closer.tick(), PopupAction::None);

    auto standIn = testing::startStandIn({"--report-only", "--popup", "exe", "--popup", "static"});
    ASSERT_TRUE(standIn);
    ASSERT_TRUE(waitUntil([&] {
        return platform::findWindow({}, "Vararaderav.exe") &&
               platform::findChildWindow(*platform::findWindow({}, "Vararaderav"), "Static", {}) &&
               platform::findWindow({}, "Vararaderav")->id != lookAlike->ref().id;
    }));
    EXPECT_EQ(closer.tick(), PopupAction::ClosedStatic);
    ASSERT_TRUE(waitUntil([&] { return folder.countInServerLog("pop-up static closed") == 1; }));
    EXPECT_EQ(folder.countInServerLog("pop-up exe closed"), 0);
    EXPECT_EQ(closer.tick(), PopupAction::ClosedExe);
    EXPECT_EQ(standIn->wait(3s), 0);
    EXPECT_EQ(closer.tick(), PopupAction::None);
}

// A main window that carries a pop-up's title (an older caption was "Media
// Server") does not hide the pop-up: every window of the title is looked at,
// and the one with the matching child is closed.
TEST(PopupCloser, AWindowOfTheSameTitleDoesNotHideThePopup) {
    testing::ProgramFolder folder;
    auto popup = platform::WindowEndpoint::create("Media Server", "#32770",
                                                  {{"RichEdit20W", ""}, {"Button", "OK"}});
    ASSERT_TRUE(popup);
    auto panel = platform::WindowEndpoint::create("Media Server", app::kMainWindowClass);
    ASSERT_TRUE(panel);
    ASSERT_EQ(platform::findWindow({}, "Media Server")->id, panel->ref().id);
    ASSERT_EQ(platform::findWindows({}, "Media Server").size(), 2u);
    PopupCloser closer([] { return std::optional<platform::WindowRef>(); });
    EXPECT_EQ(closer.tick(), PopupAction::ClosedRichEdit);
    bool closed = false;
    popup->dispatchOne(
        [&](const platform::WindowMessage& m) {
            closed = m.msg == platform::WM_CLOSE;
            return int64_t(0);
        },
        1s);
    EXPECT_TRUE(closed);
}

TEST(PopupCloser, AnyEmptyChildOfTheClassCounts) {
    testing::ProgramFolder folder;
    auto popup = platform::WindowEndpoint::create(
        "Vararaderav", "#32770", {{"Static", "Runtime error"}, {"Button", ""}, {"Static", ""}});
    ASSERT_TRUE(popup);
    PopupCloser closer([] { return std::optional<platform::WindowRef>(); });
    EXPECT_EQ(closer.tick(), PopupAction::ClosedStatic);
}

TEST(PopupCloser, ForegroundTitleMatchesInAnyLetterCase) {
    testing::ProgramFolder folder;
    auto popup =
        platform::WindowEndpoint::create("VARARADERAV.EXE - Entry Point Not Found", "#32770");
    ASSERT_TRUE(popup);
    PopupCloser closer([&] { return std::optional<platform::WindowRef>(popup->ref()); });
    EXPECT_EQ(closer.tick(), PopupAction::QuitForeground);
    bool quit = false;
    popup->dispatchOne(
        [&](const platform::WindowMessage& m) {
            quit = m.msg == platform::WM_QUIT;
            return int64_t(0);
        },
        1s);
    EXPECT_TRUE(quit);
}

// The title is read up to 2047 characters, however many bytes they take: a
// long title in Japanese still shows the mark past its 2047th byte.
TEST(PopupCloser, ForegroundTitleLimitCountsCharacters) {
    testing::ProgramFolder folder;
    std::string prefix;
    for (int i = 0; i < 1000; ++i) prefix += "\xE6\x97\xA5";  // 3000 bytes, 1000 characters
    auto seen = platform::WindowEndpoint::create(prefix + "Vararaderav.exe - Error", "#32770");
    ASSERT_TRUE(seen);
    PopupCloser closer([&] { return std::optional<platform::WindowRef>(seen->ref()); });
    EXPECT_EQ(closer.tick(), PopupAction::QuitForeground);

    // Past 2047 characters the mark is cut off and the window left alone.
    std::string longer;
    for (int i = 0; i < 2047; ++i) longer += "\xC3\xA9";
    auto unseen = platform::WindowEndpoint::create(longer + "Vararaderav.exe - Error", "#32770");
    ASSERT_TRUE(unseen);
    PopupCloser other([&] { return std::optional<platform::WindowRef>(unseen->ref()); });
    EXPECT_EQ(other.tick(), PopupAction::None);
}

}  // namespace
}  // namespace velloran::shell
