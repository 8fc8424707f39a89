// The stand-in server on its own: what it reads at start, the catalogue read
// under "DBSYNICMUTEX" on every 6667, the end on WM_CLOSE, and its options.
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/window_bus.h"

#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velloran::platform::Process;

// Polls every 20 ms and returns true as soon as the condition holds, or false once it is still
// false at or after the deadline. With the 5 s default, a log line gets about 250 checks before
// the wait fails.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class StandInTest : public ::testing::Test {
  protected:
    // Each test gets a fresh folder under /tmp and makes it the working directory, so the server's
    // relative paths, such as ./ares.dll and its log, resolve inside it. VELLORAN_PLATFORM_ROOT is
    // set for this process and every child it starts.
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-standin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "platform");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        previous_ = fs::current_path();
        // previous_ is saved first, so TearDown can step back out before removing root_.
        fs::current_path(root_);
    }
    void TearDown() override {
        // A server still running after a failed assertion is ended here, so it does not outlive
        // the folder removed below.
        if (server_ && server_->running()) server_->terminate(1);
        std::error_code ec;
        // The error_code overloads keep cleanup from throwing out of TearDown.
        fs::current_path(previous_, ec);
        fs::remove_all(root_, ec);
    }
    std::unique_ptr<Process> start(const std::string& args = {}) {
        // Only the binary path is quoted. The arguments are appended as they are, so callers quote
        // multi-word values themselves, as the panel-title test does.
        return Process::start("\"" VELLORAN_BIN_DIR "/VararAderav\" " + args);
    }
    std::string log() const { return slurp(root_ / "VararAderav.log"); }
    // The whole log is reread on each call, so a line written by an earlier server started in the
    // same folder also matches.
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
    // Runs the statements with the sqlite3 tool against ares.dll in the test folder. The
    // statements sit inside double quotes, so they must not contain one.
    void sql(const std::string& statements) {
        std::string command =
            "sqlite3 '" + (root_ / "ares.dll").string() + "' \"" + statements + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    fs::path root_, previous_;
    std::unique_ptr<Process> server_;
};

TEST_F(StandInTest, ReadsItsFilesAndTheCatalogueUnderTheMutexAndEndsOnClose) {
    // Written as raw bytes; the log must echo the UTF-8 é unchanged, followed by a newline.
    std::ofstream(root_ / "ServerName.change", std::ios::binary) << "Den \xc3\xa9";
    std::ofstream(root_ / "consumer.ini") << "[ServerExit]\nServerExitFlag=0\n";
    // Two audio rows and no video rows give the expected first line "catalogue: audio 2, video 0".
    sql("CREATE TABLE audio(a); CREATE TABLE video(v); INSERT INTO audio VALUES(1),(2);");

    bool existed = false;
    // The test creates the mutex itself, so it can hold it later while the server's reload
    // contends for it.
    auto publisher = velloran::platform::NamedMutex::create("DBSYNICMUTEX", &existed);
    ASSERT_TRUE(publisher);
    server_ = start();
    ASSERT_TRUE(server_);
    ASSERT_TRUE(waitUntil([&] { return logHas("catalogue: audio 2, video 0"); }));
    EXPECT_TRUE(logHas("name: Den \xc3\xa9\n"));
    EXPECT_TRUE(logHas("ServerExitFlag: 0\n"));

    // While the catalogue is being published, the reload waits for it.
    ASSERT_TRUE(publisher->wait());
    // The video row is added while the test holds the mutex. A reload that ran without waiting
    // would already log "video 1".
    sql("INSERT INTO video VALUES(1);");
    auto window = velloran::platform::findWindow({}, "AV VararAderav");
    ASSERT_TRUE(window);
    ASSERT_TRUE(velloran::platform::postMessage(*window, 6667, 0, 0));
    // For 300 ms the reload line must stay absent. After release, the line must show the row added
    // under the mutex.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(logHas("reload (6667)"));
    publisher->release();
    EXPECT_TRUE(waitUntil([&] { return logHas("reload (6667): catalogue: audio 2, video 1"); }));

    // WM_CLOSE must end the server with exit code 0 within 5 s, log the close and leave no window
    // behind.
    ASSERT_TRUE(velloran::platform::postMessage(*window, velloran::platform::WM_CLOSE, 0, 0));
    EXPECT_EQ(server_->wait(5s), 0);
    EXPECT_TRUE(logHas("closing (WM_CLOSE)"));
    EXPECT_FALSE(velloran::platform::findWindow({}, "AV VararAderav"));
}

TEST_F(StandInTest, MissingOrBrokenCatalogueIsLoggedNotFatal) {
    server_ = start();
    // The fresh folder has no ares.dll and no ServerName.change, so the server logs both and keeps
    // running.
    ASSERT_TRUE(waitUntil([&] { return logHas("catalogue: ./ares.dll is missing"); }));
    EXPECT_TRUE(logHas("name: (none)"));
    // The first server is ended before the second starts, since the last test shows a second
    // server in the same folder is refused.
    server_->terminate(1);
    server_->wait(2s);

    // A file that exists but is not a database must give a different log line than a missing one.
    std::ofstream(root_ / "ares.dll") << "this is no database";
    server_ = start();
    EXPECT_TRUE(waitUntil([&] { return logHas("./ares.dll cannot be read"); }));
}

TEST_F(StandInTest, AReportWithoutAPanelDoesNotHoldUpTheClose) {
    // The panel title names no window. Its quotes keep it one argument because start() adds no
    // quoting of its own.
    server_ = start("--panel-title \"No Such Panel\" --announce 10.0.0.2 Kitchen");
    ASSERT_TRUE(server_);
    ASSERT_TRUE(
        waitUntil([] { return velloran::platform::findWindow({}, "AV VararAderav").has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return logHas("waiting for the window \"No Such Panel\""); }));
    auto window = velloran::platform::findWindow({}, "AV VararAderav");
    ASSERT_TRUE(window);
    ASSERT_TRUE(velloran::platform::postMessage(*window, velloran::platform::WM_CLOSE, 0, 0));
    EXPECT_EQ(server_->wait(1500ms), 0);  // the report would wait five seconds for the panel
    // Even cut short by the close, the report is logged as not delivered.
    EXPECT_TRUE(logHas("report 66 announce Kitchen at 10.0.0.2: not delivered"));
}

TEST_F(StandInTest, OneServerAtATimeAndBadOptionsAreRefused) {
    server_ = start();
    ASSERT_TRUE(
        waitUntil([] { return velloran::platform::findWindow({}, "AV VararAderav").has_value(); }));
    // A second server started while the first runs must exit with 1 and log why.
    auto second = start();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wait(10s), 1);
    EXPECT_TRUE(logHas("another server is running"));

    // Each of these must be refused with exit code 2: an unknown flag, a non-number where a number
    // is read, an unknown popup, and an announce with only an address.
    for (const char* args : {"--bogus", "--client 1.2.3.4 notanumber 0 1 f", "--popup nosuch",
                             "--announce onlyaddress"}) {
        SCOPED_TRACE(args);
        auto bad = start(args);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->wait(5s), 2);
    }
    std::ofstream(root_ / "bad.script") << "announce 10.0.0.1 Den\nfly away\n";
    auto bad = start("--script bad.script");
    EXPECT_EQ(bad->wait(5s), 2);
    EXPECT_TRUE(logHas("bad.script:2: unknown step 'fly'"));
}

}  // namespace
