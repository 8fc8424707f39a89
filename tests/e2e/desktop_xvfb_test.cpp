// The desktop program on a real X server: Xvfb with openbox and a tray host
// (trayer), driven with xdotool as a person would. The sheet hides to the
// tray and comes back with a click, the tray menu's commands work, and
// WM_REQUEST_EXIT from another program closes the server and the program.
// Without a tray host, closing the sheet minimises it instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/support/files.h"
#include "e2e/support/x_session.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window_bus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velloran::e2e::XSession;
using velloran::platform::Process;

// Message number the panel's main window takes as a request from another program to exit;
// exitThroughTheBus posts it to the window found by the sheet's title.
constexpr uint32_t kRequestExit = 1494;

// Polls every 100 ms until the condition holds; the condition is checked again after each sleep,
// so it gets one last check even when the deadline has just passed. With the default of 20 s that
// is about 200 checks before false is returned.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class DesktopTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary program folder and its own platform root, so windows and
    // files of other runs stay apart. The sheet is later found only by its title, which is why the
    // title is written into the copied language file.
    void SetUp() override {
        std::string missing;
        if (!XSession::toolsPresent(&missing))
            GTEST_SKIP() << missing << " is not installed (scripts/bootstrap installs it)";
        // mkdtemp replaces the XXXXXX in place, so after the call pattern holds the name of the
        // directory it created.
        char pattern[] = "/tmp/velloran-e2e-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        program_ = root_ / "program";
        fs::create_directories(program_ / "language");
        fs::create_directories(root_ / "platform");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        // Removed so that a value from the calling environment cannot reach the program under
        // test.
        unsetenv("VELLORAN_SYSTEM_DIR");
        // The pid makes the title unique, so two test processes running at once never find each
        // other's sheet.
        title_ = "Velloran desktop test " + std::to_string(::getpid());
        fs::copy_file(VELLORAN_RES_DIR "/language/language_configure00.ini",
                      program_ / "language/language_configure00.ini");
        velloran::platform::iniWriteString(
            (program_ / "language/language_configure00.ini").string(), "PropertySheet", "Title",
            title_);
        // Language 00 selects the language_configure00.ini copied above, whose Title was just
        // rewritten.
        std::ofstream(program_ / "language.ini") << "[LanguageSelection]\nLanguage=00\n";
        std::ofstream(program_ / "consumer.ini") << "[ConsumerName]\nname=HALMERIX\n";
        // Both the panel and the server binaries are copied, because startPanel runs the panel
        // from this folder.
        for (const char* prog : {"Velloran", "VararAderav"})
            fs::copy_file(fs::path(VELLORAN_BIN_DIR) / prog, program_ / prog);
    }

    // Ends the panel if it still runs, then keeps posting WM_CLOSE to any server window until none
    // is found or 5 s pass. The lambda returns true only once no server window exists.
    void TearDown() override {
        if (panel_ && panel_->running()) {
            panel_->terminate(1);
            panel_->wait(10s);
        }
        waitUntil(
            [] {
                auto w = velloran::platform::findWindow({}, "AV VararAderav");
                if (w) velloran::platform::postMessage(*w, velloran::platform::WM_CLOSE, 0, 0);
                return !w;
            },
            5s);
        std::error_code ec;
        // root_ is still empty when SetUp skipped before creating the folder; the error_code keeps
        // a failed removal from throwing.
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // Waits twice: first for the main window on the platform's window bus, then for a visible X
    // window whose title matches exactly. The ^ and $ anchors keep a longer title that merely
    // contains title_ from matching. sheet_ then holds the X window id that key and sheetShown
    // use.
    void startPanel() {
        velloran::platform::StartOptions options;
        options.workingDirectory = program_.string();
        panel_ = Process::start((program_ / "Velloran").string(), options);
        ASSERT_TRUE(panel_);
        ASSERT_TRUE(waitUntil([&] {
            return velloran::platform::findWindow({}, title_).has_value();
        })) << "the main window never registered";
        ASSERT_TRUE(waitUntil([&] { return !x_.findWindows("^" + title_ + "$", true).empty(); }))
            << "the sheet never showed";
        sheet_ = x_.findWindows("^" + title_ + "$", true).front();
    }

    // The window manager reports Normal while the sheet is shown; the test without a tray expects
    // Iconic once it is minimised.
    bool sheetShown() { return x_.wmState(sheet_) == "Normal"; }
    // Reads what the program stored in consumer.ini, with an empty default and at most 64
    // characters.
    std::string consumer(const char* section, const char* key) {
        return velloran::platform::iniReadString((program_ / "consumer.ini").string(), section, key,
                                                 "", 64);
    }
    // --sync waits until the sheet really has focus before the keys are sent, and --clearmodifiers
    // keeps held modifier keys from changing them.
    void key(const std::string& keys) {
        x_.run("xdotool windowactivate --sync " + sheet_ + " key --clearmodifiers " + keys);
    }
    // The tray host's panel holds our icon as its only one.
    void clickTrayIcon(int button) {
        // Takes the first window of class panel; the point (12, 16) inside it falls on the first
        // icon, which is ours.
        const std::string panel = x_.run("xdotool search --classname '^panel$' | head -1");
        x_.run("xdotool mousemove --window " + panel + " 12 16 click " + std::to_string(button));
    }

    // xdotool prints one id per line, so n line breaks between ids mean n + 1 windows, and empty
    // output means none.
    size_t visibleWindows() {
        const std::string out = x_.run("xdotool search --onlyvisible --classname '^Velloran$'");
        return out.empty() ? 0 : 1 + std::count(out.begin(), out.end(), '\n');
    }
    // A right click opens the menu: one more visible window of ours.
    void openTrayMenu() {
        // The count is taken before the click, so only a window that appears after it counts as
        // the menu.
        const size_t before = visibleWindows();
        clickTrayIcon(3);
        ASSERT_TRUE(waitUntil([&] { return visibleWindows() > before; })) << "no tray menu";
    }

    // Finds the main window by title and posts the exit request to it, as another program would,
    // then checks that everything ended.
    void exitThroughTheBus() {
        auto window = velloran::platform::findWindow({}, title_);
        ASSERT_TRUE(window);
        ASSERT_TRUE(velloran::platform::postMessage(*window, kRequestExit, 0, 0));
        expectExited();
    }

    // Waits up to 30 s for the panel to end with code 0. The stored ServerExitFlag of 1 and the
    // vanished server window together show that the exit path closed the server too.
    void expectExited() {
        auto code = panel_->wait(30s);
        ASSERT_TRUE(code) << "the program did not end";
        EXPECT_EQ(*code, 0);
        EXPECT_EQ(consumer("ServerExit", "ServerExitFlag"), "1");
        EXPECT_TRUE(waitUntil([] {
            return !velloran::platform::findWindow({}, "AV VararAderav").has_value();
        })) << "the server was not closed";
    }

    // x_ owns the X server and the helper programs; panel_ stays null until startPanel, and
    // TearDown checks for that.
    XSession x_;
    fs::path root_, program_;
    std::string title_, sheet_;
    std::unique_ptr<Process> panel_;
};

// Runs with a window manager and a tray host, so closing the sheet hides it to the tray instead of
// minimising it.
TEST_F(DesktopTest, TrayBringsTheSheetBackAndExitClosesEverything) {
    ASSERT_TRUE(x_.start());
    ASSERT_TRUE(x_.startWindowManager());
    ASSERT_TRUE(x_.startTrayHost());
    startPanel();
    ASSERT_TRUE(waitUntil([] {
        return velloran::platform::findWindow({}, "AV VararAderav").has_value();
    })) << "the server was not launched";
    // The drop window stands beside the sheet, at (700, 50).
    ASSERT_TRUE(waitUntil([&] { return !x_.findWindows("^Media Server$", true).empty(); }))
        << "no drop window";
    // The first match is taken; the drop window's position is then compared with the text xdotool
    // prints for its geometry.
    const std::string drop = x_.findWindows("^Media Server$", true).front();
    EXPECT_NE(x_.run("xdotool getwindowgeometry " + drop).find("Position: 700,50"),
              std::string::npos)
        << x_.run("xdotool getwindowgeometry " + drop);

    // The mouse drags it away.
    x_.run("xdotool mousemove --window " + drop +
           " 60 60 mousedown 1 sleep 0.3 mousemove_relative -- 40 30 sleep 0.3 "
           "mousemove_relative -- 60 50 sleep 0.3 mouseup 1");
    // The drag counts as done as soon as the position is no longer 700,50.
    EXPECT_TRUE(waitUntil([&] {
        return x_.run("xdotool getwindowgeometry " + drop).find("Position: 700,50") ==
               std::string::npos;
    })) << "the drop window did not follow the mouse";

    // Esc hides the sheet to the tray; a left click on the icon brings it back.
    ASSERT_TRUE(waitUntil([&] { return sheetShown(); }));
    // Escape goes to the sheet, which hides it to the tray because a tray host is running.
    key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !sheetShown(); })) << x_.wmState(sheet_);
    // Button 1 is the left button.
    clickTrayIcon(1);
    ASSERT_TRUE(waitUntil([&] { return sheetShown(); })) << "a tray click did not show the sheet";

    // The tray menu's first item hides the sheet and remembers it.
    openTrayMenu();
    // Down moves to the first item of the freshly opened menu and Return chooses it.
    x_.run("xdotool key Down Return");
    ASSERT_TRUE(waitUntil([&] { return !sheetShown(); })) << "Show Media Server did not hide it";
    // A value of 1 shows that the hidden state was stored in consumer.ini.
    EXPECT_EQ(consumer("WindowHideFlag", "MainWindowFlag"), "1");

    exitThroughTheBus();
}

TEST_F(DesktopTest, ExitInTheTrayMenuClosesTheServerAndTheProgram) {
    ASSERT_TRUE(x_.start());
    ASSERT_TRUE(x_.startWindowManager());
    ASSERT_TRUE(x_.startTrayHost());
    startPanel();
    ASSERT_TRUE(
        waitUntil([] { return velloran::platform::findWindow({}, "AV VararAderav").has_value(); }));
    openTrayMenu();
    // Up moves from the unselected menu to its last item.
    x_.run("xdotool key Up Return");  // the last item: Exit
    expectExited();
}

// No tray host is started here, so there is no icon to bring a hidden sheet back.
TEST_F(DesktopTest, WithoutATrayClosingMinimisesAndTheWatchdogRuns) {
    ASSERT_TRUE(x_.start());
    ASSERT_TRUE(x_.startWindowManager());
    startPanel();
    ASSERT_TRUE(waitUntil([&] { return sheetShown(); }));
    key("Escape");
    // Hidden, it could never be reached again: it is minimised instead.
    ASSERT_TRUE(waitUntil([&] { return x_.wmState(sheet_) == "Iconic"; })) << x_.wmState(sheet_);

    // The watchdog (a timer of the Qt loop) starts a server that went away.
    ASSERT_TRUE(
        waitUntil([] { return velloran::platform::findWindow({}, "AV VararAderav").has_value(); }));
    // The id is kept so the wait below can tell a newly started server apart from the old one
    // still closing.
    auto server = velloran::platform::findWindow({}, "AV VararAderav");
    velloran::platform::postMessage(*server, velloran::platform::WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] {
        auto now = velloran::platform::findWindow({}, "AV VararAderav");
        // A window with a different id means the watchdog started a new server; the old id alone
        // would not prove that.
        return now && now->id != server->id;
    })) << "the server was not started again";
    exitThroughTheBus();
}

// Runs the command-line tool against the folder of the running program; it writes both output
// streams to cli.out, and an abnormal end gives -1.
TEST_F(DesktopTest, TheRunningProgramTakesTheCatalogueCommands) {
    ASSERT_TRUE(x_.start());
    ASSERT_TRUE(x_.startWindowManager());
    startPanel();
    velloran::e2e::put(root_ / "media/Music/a.mp3");
    velloran::e2e::put(root_ / "media/Music/cover.jpg");
    const std::string music = (root_ / "media/Music/").string();
    auto cli = [&](const std::string& args) {
        std::string command = "'" VELLORAN_BIN_DIR "/velloran-cli' " + args + " --dir '" +
                              program_.string() + "' >'" + (root_ / "cli.out").string() +
                              "' 2>&1 </dev/null";
        int status = std::system(command.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              velloran::e2e::slurp(root_ / "cli.out"));
    };
    // The Shared Folder page has started when the catalogue is there.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(program_ / "ares.dll"); }));
    auto [added, addOut] = cli("add '" + music + "'");
    EXPECT_EQ(added, 0) << addOut;
    // rfind(..., 0) == 0 is a starts-with test, so the line may go on after the counts. a.mp3 and
    // cover.jpg give 2 files: 1 audio, 1 picture.
    EXPECT_EQ(addOut.rfind("added " + music + " (Music): 2 files (1 audio, 0 video, 1 picture)", 0),
              0u)
        << addOut;
    auto [listed, folders] = cli("folders");
    // One line per folder: the name, the path and the counts, separated by tabs.
    EXPECT_EQ(folders, "Music\t" + music + "\t1 audio, 0 video, 1 picture\n");
    auto [deleted, deleteOut] = cli("delete '" + music + "'");
    EXPECT_EQ(deleted, 0) << deleteOut;
    EXPECT_EQ(deleteOut, "deleted " + music + "\n");
    exitThroughTheBus();
}

}  // namespace
