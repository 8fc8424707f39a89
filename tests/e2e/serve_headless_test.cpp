// velloran-cli serve end to end: the real headless panel with the real
// stand-in server in a temporary program folder.
#include "platform/ini.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/window_bus.h"

#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <csignal>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velloran::platform::Process;

// Each search starts one character after the last match, so overlapping matches count: "aaa" holds
// "aa" twice.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Polls every 20 ms, with a default limit of 5 s.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool serverWindow() {
    return velloran::platform::findWindow({}, "AV VararAderav").has_value();
}

class ServeTest : public ::testing::Test {
  protected:
    // Writes a brand the program knows and a language file with Hide_Server_Error_Popup=1, so by
    // default the panel closes the server's pop-ups.
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-serve-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        program_ = root_ / "program";
        fs::create_directories(root_ / "platform");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        unsetenv("VELLORAN_SYSTEM_DIR");
        brand("HALMERIX");
        language(1);
        fs::copy_file(VELLORAN_BIN_DIR "/VararAderav", program_ / "VararAderav");
    }
    // SIGTERM goes to the serve process itself, which the exec in startServe makes the tool rather
    // than the shell.
    void TearDown() override {
        if (serve_ && serve_->running()) {
            ::kill(serve_->pid(), SIGTERM);
            serve_->wait(10s);
        }
        // No server may outlive its test (it would hold the test's output open).
        waitUntil(
            [] {
                auto window = velloran::platform::findWindow({}, "AV VararAderav");
                if (window)
                    velloran::platform::postMessage(*window, velloran::platform::WM_CLOSE, 0, 0);
                return !window;
            },
            3s);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // extra is appended after the name, so a test can add whole sections to consumer.ini.
    void brand(const std::string& name, const std::string& extra = {}) {
        put(program_ / "consumer.ini", "[ConsumerName]\nname=" + name + "\n" + extra);
    }
    // The title Serve Test Panel is the one panelWindow and the tests look up; hidePopups is
    // written as 0 or 1.
    void language(int hidePopups) {
        put(program_ / "language/language_configure0.ini",
            "[PropertySheet]\nTitle=Serve Test Panel\nHide_Server_Error_Popup=" +
                std::to_string(hidePopups) + "\n");
    }
    // exec replaces the shell with the tool, so serve_->pid() is the tool's pid. A 500 ms watchdog
    // keeps the restart test short.
    void startServe(const std::string& extra = {}) {
        std::string command = "/bin/sh -c \"exec '" VELLORAN_BIN_DIR
                              "/velloran-cli' serve --dir '" +
                              program_.string() + "' --watchdog-ms 500 " + extra + " >'" +
                              out().string() + "' 2>'" + err().string() + "' </dev/null\"";
        serve_ = Process::start(command);
        ASSERT_TRUE(serve_);
    }
    // SIGTERM to the panel only (not to the server).
    int stopServe() {
        ::kill(serve_->pid(), SIGTERM);
        auto code = serve_->wait(10s);
        return code ? *code : -1;
    }
    fs::path out() const { return root_ / "serve.out"; }
    fs::path err() const { return root_ / "serve.err"; }
    // Standard output, then standard error.
    std::string output() const { return slurp(out()) + slurp(err()); }
    std::string serverLog() const { return slurp(program_ / "VararAderav.log"); }
    // Reads at most 8 characters; the tests expect "0" while the server runs and "1" after the
    // panel has closed it.
    std::string exitFlag() const {
        return velloran::platform::iniReadString((program_ / "consumer.ini").string(), "ServerExit",
                                                 "ServerExitFlag", "", 8);
    }

    struct CliRun {
        int code = -1;
        std::string out, err;
    };
    // velloran-cli with `args` in the program folder.
    CliRun cli(const std::string& args, const std::string& env = {}) {
        std::string command = "cd '" + program_.string() + "' && " + env +
                              " '" VELLORAN_BIN_DIR "/velloran-cli' " + args + " >'" +
                              (root_ / "cli.out").string() + "' 2>'" +
                              (root_ / "cli.err").string() + "' </dev/null";
        int status = std::system(command.c_str());
        CliRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(root_ / "cli.out");
        r.err = slurp(root_ / "cli.err");
        return r;
    }
    bool panelWindow() const {
        return velloran::platform::findWindow({}, "Serve Test Panel").has_value();
    }

    fs::path root_, program_;
    std::unique_ptr<Process> serve_;
};

// Kills the running server, checks that the watchdog restarts it and says why, then ends the panel
// with SIGTERM and checks the exit path.
TEST_F(ServeTest, WatchesTheServerAndRunsExitOnSigterm) {
    startServe();
    ASSERT_TRUE(waitUntil(serverWindow));
    EXPECT_EQ(exitFlag(), "0");
    ASSERT_TRUE(waitUntil([&] { return count(serverLog(), "VararAderav: started (pid ") == 1; }));

    // The server that runs is the one that logged its start. (On a busy
    // machine a second start may already be on its way; the server itself
    // makes sure that only one of them runs.)
    std::string log = serverLog();
    // 13 is the length of "started (pid ", so atoi reads the digits that follow and stops at the
    // closing parenthesis.
    int pid = std::atoi(log.c_str() + log.find("started (pid ") + 13);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return count(serverLog(), "VararAderav: started") == 2; }))
        << serverLog() << output();
    EXPECT_TRUE(waitUntil(serverWindow));
    // The restart says why, and every line says when.
    EXPECT_EQ(count(output(), "server (pid " + std::to_string(pid) +
                                  ") had ended (killed by signal 9 (Killed)); starting it again\n"),
              1)
        << output();
    // Every line of standard output must start with a date and time of the form YYYY-MM-DD
    // HH:MM:SS followed by a space.
    std::istringstream lines(slurp(out()));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.size() > 20 && line[4] == '-' && line[10] == ' ' && line[13] == ':' &&
                    line[19] == ' ')
            << line;
    }

    // SIGTERM makes the panel exit with code 0, store the exit flag and close the server with a
    // single WM_CLOSE.
    EXPECT_EQ(stopServe(), 0);
    EXPECT_EQ(exitFlag(), "1");
    EXPECT_FALSE(serverWindow());
    EXPECT_EQ(count(serverLog(), "closing (WM_CLOSE)"), 1);
    EXPECT_EQ(count(output(), "exit: server ended with exit code "), 1);
}

TEST_F(ServeTest, PrintsTheServersReportsAndClosesItsPopups) {
    // The name in ServerName.change is what the server announces for itself, at 127.0.0.1.
    put(program_ / "ServerName.change", "Attic");
    put(program_ / "VararAderav.script",
        "announce-self\n"
        "announce 10.0.0.2 Kitchen\n"
        "gone 10.0.0.2 Kitchen\n"
        "client 10.0.0.9 1000 9000 1 song.mp3\n"
        "client 10.0.0.9 1000 9000 0 other.mp3\n"
        "raw 320 12\n"
        "popup static\n"
        "popup foreground\n");
    startServe();
    // The raw report is the last report in the script, so once its line is there the earlier ones
    // are too.
    ASSERT_TRUE(waitUntil([&] { return count(output(), "report refused") == 1; }));
    std::string text = output();
    EXPECT_EQ(count(text, "server announced: Attic at 127.0.0.1\n"), 1);
    EXPECT_EQ(count(text, "server announced: Kitchen at 10.0.0.2\n"), 1);
    EXPECT_EQ(count(text, "server gone: Kitchen at 10.0.0.2\n"), 1);
    // The 1 or 0 on a client line of the script shows up as Playing or Stop.
    EXPECT_EQ(count(text, "client 10.0.0.9: song.mp3 0.00MB 100% Playing\n"), 1);
    EXPECT_EQ(count(text, "client 10.0.0.9: other.mp3 0.00MB 100% Stop\n"), 1);
    EXPECT_EQ(count(text, "report refused: code 320, 12 bytes\n"), 1);

    EXPECT_TRUE(
        waitUntil([&] { return count(serverLog(), "pop-up static closed by WM_CLOSE"); }, 3s));
    EXPECT_TRUE(
        waitUntil([&] { return count(serverLog(), "pop-up foreground closed by WM_QUIT"); }, 3s));

    // Another program may ask the panel to exit (WM_REQUEST_EXIT, 1494).
    auto panel = velloran::platform::findWindow({}, "Serve Test Panel");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(velloran::platform::postMessage(*panel, 1494, 0, 0));
    EXPECT_EQ(serve_->wait(10s), 0);
    EXPECT_EQ(exitFlag(), "1");
    EXPECT_FALSE(serverWindow());
}

// A window that opened after the panel with the panel's title (a pop-up of
// the same name) does not take the server's reports: they go to the panel's
// main window.
TEST_F(ServeTest, ReportsReachThePanelBesideAWindowOfTheSameTitle) {
    // A window with the panel's title but another class is created after the panel. A server run
    // with --report-only then sends one announcement, which must still reach the panel's output.
    startServe();
    ASSERT_TRUE(waitUntil(serverWindow));
    auto lookalike =
        velloran::platform::WindowEndpoint::create("Serve Test Panel", "#32770", {{"Static", "x"}});
    ASSERT_TRUE(lookalike);
    velloran::platform::StartOptions options;
    options.workingDirectory = program_.string();
    auto reporter = Process::start(
        "\"" + (program_ / "VararAderav").string() + "\" --report-only --announce 10.0.0.7 Den",
        options);
    ASSERT_TRUE(reporter);
    EXPECT_EQ(reporter->wait(10s), 0);
    EXPECT_TRUE(waitUntil([&] { return count(output(), "server announced: Den at 10.0.0.7\n"); }))
        << output();
    EXPECT_EQ(stopServe(), 0);
}

// With the switch set to 0 a pop-up must stay open and the log must show no closing.
TEST_F(ServeTest, LeavesPopupsAloneWhenTheSwitchIsOff) {
    language(0);
    put(program_ / "VararAderav.script", "popup exe\n");
    startServe();
    ASSERT_TRUE(waitUntil(
        [] { return velloran::platform::findWindow({}, "Vararaderav.exe").has_value(); }));
    // The closer would act within a second; give it well over one.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(velloran::platform::findWindow({}, "Vararaderav.exe"));
    EXPECT_EQ(count(serverLog(), "pop-up exe closed"), 0);
    EXPECT_EQ(stopServe(), 0);
}

// With this brand and LiveUpdateButton=0 the first check runs the program folder's DADevava.exe,
// here a script that writes a marker file. The updater is also expected under the platform root's
// LiveUpdate folder.
TEST_F(ServeTest, StartsTheUpdaterAtTheFirstCheckForTavro) {
    brand("TAVRO", "[LiveUpdate]\nLiveUpdateButton=0\n");
    fs::path marker = root_ / "updater-ran";
    put(program_ / "DADevava.exe", "#!/bin/sh\necho ran > '" + marker.string() + "'\n");
    fs::permissions(program_ / "DADevava.exe", fs::perms::owner_all);
    startServe("--json");
    EXPECT_TRUE(waitUntil([&] { return fs::exists(marker); }));
    EXPECT_TRUE(
        waitUntil([&] { return count(output(), "{\"event\":\"updater-started\",\"pid\":") == 1; }));
    EXPECT_TRUE(fs::exists(root_ / "platform/system/VararAderavDump/LiveUpdate/DADevava.exe"));
    EXPECT_EQ(stopServe(), 0);
    // Standard output holds JSON lines only, each with its time; the
    // server's own lines went to its log.
    std::istringstream lines(slurp(out()));
    int n = 0;
    // Every line must be a JSON object carrying a time field; at least three lines are expected.
    for (std::string line; std::getline(lines, line); ++n) {
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
        EXPECT_NE(line.find(",\"time\":\"20"), std::string::npos) << line;
    }
    EXPECT_GE(n, 3);
    EXPECT_EQ(count(serverLog(), "VararAderav: started (pid "), 1);
}

// With the panel running, the command-line tool hands add, refresh and delete to it instead of
// changing the catalogue itself.
TEST_F(ServeTest, CatalogueCommandsAreHandedToTheRunningPanel) {
    put(root_ / "media/Music/a.mp3");
    put(root_ / "media/Music/Live/b.ogg");
    put(root_ / "media/Music/cover.jpg");
    put(root_ / "media/Films/f.avi");
    const std::string music = (root_ / "media/Music/").string();
    startServe();
    ASSERT_TRUE(waitUntil([&] { return panelWindow(); }, 20s)) << output();

    // Printed as if run here; the panel ran it and says so.
    CliRun add = cli("add '" + music + "'");
    EXPECT_EQ(add.code, 0) << add.err;
    // a.mp3, b.ogg and cover.jpg give 3 files (2 audio, 1 picture) in 2 folders, Music and Live;
    // Films was never added.
    EXPECT_EQ(add.out.find("added " + music +
                           " (Music): 3 files (2 audio, 0 video, 1 picture), "
                           "2 folders, "),
              0u)
        << add.out;
    EXPECT_TRUE(waitUntil([&] {
        return output().find("velloran-cli add: done") != std::string::npos;
    })) << output();
    EXPECT_NE(cli("folders").out.find(music + "\t2 audio, 0 video, 1 picture"), std::string::npos);

    // The panel's own list decides what is shared.
    CliRun refresh = cli("refresh '" + (root_ / "media/Films").string() + "'");
    // Films was never added, so refresh refuses it with code 1; adding Music a second time gives
    // code 3.
    EXPECT_EQ(refresh.code, 1);
    EXPECT_NE(refresh.err.find((root_ / "media/Films/").string() + " is not a shared folder"),
              std::string::npos)
        << refresh.err;
    CliRun again = cli("add '" + music + "'");
    EXPECT_EQ(again.code, 3);
    EXPECT_NE(again.err.find("is already shared"), std::string::npos) << again.err;
    // -q leaves standard output empty when the refresh succeeds.
    CliRun all = cli("refresh-all -q");
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out, "");

    CliRun removed = cli("delete '" + music + "'");
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out, "deleted " + music + "\n");
    EXPECT_EQ(cli("folders").out, "");
    EXPECT_EQ(stopServe(), 0);
}

// A window with the panel's title and the headless panel's class that never answers stands in for
// a hung panel. A 300 ms limit gives the 0.3 s in the message, and no catalogue file may appear.
TEST_F(ServeTest, APanelThatDoesNotAnswerGetsAClearError) {
    // A panel of this program folder whose window never answers.
    auto hung =
        velloran::platform::WindowEndpoint::create("Serve Test Panel", "VelloranHeadlessPanel");
    ASSERT_TRUE(hung);
    put(root_ / "media/Music/a.mp3");
    CliRun add =
        cli("add '" + (root_ / "media/Music").string() + "'", "VELLORAN_PANEL_TIMEOUT_MS=300");
    EXPECT_EQ(add.code, 1);
    EXPECT_NE(add.err.find("the control panel running in this program folder (\"Serve Test "
                           "Panel\") did not answer within 0.3 s; nothing was changed"),
              std::string::npos)
        << add.err;
    EXPECT_FALSE(fs::exists(program_ / "ares.dll"));
}

// A brand the program does not know ends serve with code 1 before any server starts.
TEST_F(ServeTest, EndsWithAClearErrorWithoutAKnownBrand) {
    brand("Acme");
    startServe();
    auto code = serve_->wait(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    EXPECT_NE(output().find("names no known brand"), std::string::npos);
    EXPECT_FALSE(serverWindow());
}

// Holding the AVServer mutex makes serve end with code 3 and start no server.
TEST_F(ServeTest, RefusesWhileTheControlPanelRuns) {
    bool existed = false;
    auto instance = velloran::platform::NamedMutex::create("AVServer", &existed);
    ASSERT_TRUE(instance);
    startServe();
    auto code = serve_->wait(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 3);
    EXPECT_NE(output().find("control panel is running"), std::string::npos);
    EXPECT_FALSE(serverWindow());
}

}  // namespace
