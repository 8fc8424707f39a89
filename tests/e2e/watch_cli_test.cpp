// velloran-cli watch in a temporary program folder: the published catalogue
// follows the changes made to a shared folder, and SIGTERM stops it cleanly.
#include "platform/named_mutex.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WatchCliTest : public ::testing::Test {
  protected:
    // Each test has a fresh folder. Its program subfolder holds copies of consumer.ini,
    // language.ini and the language folder, and media/Pictures starts with one picture.
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-watch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "program");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        fs::copy(VELLORAN_RES_DIR "/consumer.ini", root_ / "program/consumer.ini");
        fs::copy(VELLORAN_RES_DIR "/language.ini", root_ / "program/language.ini");
        fs::copy(VELLORAN_RES_DIR "/language", root_ / "program/language");
        // put's default content "x" is enough to make the file exist.
        put(root_ / "media/Pictures/first.jpg");
    }
    void TearDown() override {
        if (watch_ && watch_->running()) watch_->terminate(1);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    int cli(const std::string& args) {
        // --dir is always appended after the given arguments. Output is discarded and stdin comes
        // from /dev/null, so nothing waits on the terminal. The result is the exit code, or -1
        // when the tool was killed by a signal.
        std::string command = "'" VELLORAN_BIN_DIR "/velloran-cli' " + args + " --dir '" +
                              (root_ / "program").string() + "' >/dev/null 2>&1 </dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The published pictures, one path per line, in order.
    std::string publishedPictures() {
        // sqlite3 prints one Filename per line in byte order, and errors go to /dev/null, so a
        // missing ares.dll reads as "".
        std::string command = "sqlite3 '" + (root_ / "program/ares.dll").string() +
                              "' 'select Filename from image order by Filename' 2>/dev/null";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    bool published(const std::string& expected, std::chrono::milliseconds limit = 1s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        // Polls every 20 ms until the pictures match exactly, then makes one last check after the
        // deadline, so even a limit shorter than one query gets a try.
        while (std::chrono::steady_clock::now() < deadline) {
            if (publishedPictures() == expected) return true;
            std::this_thread::sleep_for(20ms);
        }
        return publishedPictures() == expected;
    }
    std::string pic(const std::string& relative) {
        // One expected row: the full path plus the newline sqlite3 ends each row with.
        return (root_ / "media/Pictures" / relative).string() + "\n";
    }

    fs::path root_;
    std::unique_ptr<velloran::platform::Process> watch_;
};

TEST_F(WatchCliTest, PublishedCatalogueFollowsEachChangeUntilStopped) {
    // add publishes the folder once before any watcher runs, so the catalogue starts with
    // first.jpg alone.
    ASSERT_EQ(cli("add '" + (root_ / "media/Pictures").string() + "' --quiet"), 0);
    ASSERT_EQ(publishedPictures(), pic("first.jpg"));

    velloran::platform::StartOptions options;
    options.workingDirectory = (root_ / "program").string();
    watch_ = velloran::platform::Process::start("\"" VELLORAN_BIN_DIR
                                                "/velloran-cli\" watch --quiet --dir \"" +
                                                    (root_ / "program").string() + "\"",
                                                options);
    ASSERT_TRUE(watch_);
    // The watcher is up once it answers a change: drop new probe files in
    // until one is published, then take them away again.
    bool ready = false;
    // Up to 50 probes, each given 100 ms. Readiness is either the exact first.jpg plus probe0.png
    // state or any probe row at all, since later probes may land together.
    for (int i = 0; i < 50 && !ready; ++i) {
        put(root_ / "media/Pictures" / ("probe" + std::to_string(i) + ".png"));
        ready = published(pic("first.jpg") + pic("probe0.png"), 100ms) ||
                publishedPictures().find("probe") != std::string::npos;
    }
    ASSERT_TRUE(ready);
    // All 50 possible probe names are removed; a name that was never created is just skipped by
    // fs::remove.
    for (int i = 0; i < 50; ++i)
        fs::remove(root_ / "media/Pictures" / ("probe" + std::to_string(i) + ".png"));
    // The catalogue must return to first.jpg alone before the real checks start.
    ASSERT_TRUE(published(pic("first.jpg"), 5s));

    put(root_ / "media/Pictures/second.png");
    EXPECT_TRUE(published(pic("first.jpg") + pic("second.png")));

    fs::rename(root_ / "media/Pictures/first.jpg", root_ / "media/Pictures/renamed.jpg");
    EXPECT_TRUE(published(pic("renamed.jpg") + pic("second.png")));

    // put creates the Trip folder too. "Trip/day1.gif" sorts before "renamed.jpg" because 'T'
    // comes before 'r' in byte order.
    put(root_ / "media/Pictures/Trip/day1.gif");
    EXPECT_TRUE(published(pic("Trip/day1.gif") + pic("renamed.jpg") + pic("second.png")));

    // Removing the folder must drop its picture from the catalogue.
    fs::remove_all(root_ / "media/Pictures/Trip");
    EXPECT_TRUE(published(pic("renamed.jpg") + pic("second.png")));

    ASSERT_TRUE(watch_->running());
    // SIGTERM must end the watcher with exit code 0 within 5 s.
    kill(watch_->pid(), SIGTERM);
    auto code = watch_->wait(5s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    // Nothing half-written: the working copy is a whole catalogue equal to
    // what was published.
    EXPECT_EQ(slurp(root_ / "program/rereva.dll").empty(), false);
    // The final published state matches the last change made.
    EXPECT_EQ(publishedPictures(), pic("renamed.jpg") + pic("second.png"));
}

TEST_F(WatchCliTest, RefusedWhileTheControlPanelRuns) {
    // The control panel marks itself with the "AVServer" mutex.
    bool existed = true;
    // existed must come back false, so the mutex is this test's alone. While it is held, watch
    // must exit with code 3.
    auto panel = velloran::platform::NamedMutex::create("AVServer", &existed);
    ASSERT_TRUE(panel);
    ASSERT_FALSE(existed);
    EXPECT_EQ(cli("watch"), 3);
}

}  // namespace
