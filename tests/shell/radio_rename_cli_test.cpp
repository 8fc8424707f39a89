// velloran-cli radio and rename, run as the programs they are, in a
// temporary program folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/server_interface.h"
#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/support/http_server.h"
#include "shell/support/program_folder.h"
#include "shell/support/stand_in.h"

namespace velloran::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// code stays -1 when the process cannot start, and wait's value_or(-1) gives -1 when it does not
// finish in time.
struct CliRun {
    int code = -1;
    std::string out, err;
};

class CliTest : public ::testing::Test {
  protected:
    ProgramFolder folder{{.brand = "HALMERIX"}};

    // Closing every server at teardown keeps a server started by a test from outliving it.
    ~CliTest() override { closeAllServers(); }

    // exec makes the waited process the cli itself. stdout and stderr go to files in the folder
    // root, and stdin is /dev/null so the cli cannot wait for input. args are pasted in as they
    // are, so callers quote each argument with single quotes.
    CliRun cli(const std::string& args) {
        const std::string command = "/bin/sh -c \"exec '" + binPath("velloran-cli") + "' " + args +
                                    " >'" + folder.root() + "/out' 2>'" + folder.root() +
                                    "/err' </dev/null\"";
        CliRun run;
        auto process = platform::Process::start(command);
        if (!process) return run;
        run.code = process->wait(120s).value_or(-1);
        run.out = ProgramFolder::readAbsolute(folder.root() + "/out");
        run.err = ProgramFolder::readAbsolute(folder.root() + "/err");
        return run;
    }
};

TEST_F(CliTest, RadioAddsListsShowsAndDeletesStations) {
    HttpServer server;
    server.answer("/tune", HttpAnswer::ok("[playlist]\nTitle1=(#1) Night Owl: Jazz\n"));
    CliRun add = cli("radio add '" + server.url("/tune?f=listen.pls") + "'");
    EXPECT_EQ(add.code, 0) << add.err;
    // Only the stored name is printed: the title's colon became a space.
    EXPECT_EQ(add.out, "Night Owl  Jazz.pls\n");
    // This file has no .pls end and a "Title=" line without a number, yet list shows its title
    // "Other".
    folder.write("RadioList/other.txt", "Title=(x) Other\n");

    CliRun list = cli("radio list --json");
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("{\"name\":\"Night Owl  Jazz.pls\",\"title\":\"Night Owl: Jazz\"}"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("{\"name\":\"other.txt\",\"title\":\"Other\"}"), std::string::npos);

    CliRun show = cli("radio show 'Night Owl  Jazz.pls'");
    EXPECT_EQ(show.code, 0);
    EXPECT_EQ(show.out, "Night Owl: Jazz\n");
    // A missing station gives exit code 1.
    EXPECT_EQ(cli("radio show missing.pls").code, 1);

    // The two stations are deleted, but the name that leaves the folder is refused with a message
    // on stderr. That makes the exit code 1, consumer.ini stays, and the list ends up empty.
    CliRun del = cli("radio delete 'Night Owl  Jazz.pls' other.txt ../consumer.ini");
    EXPECT_EQ(del.code, 1);
    EXPECT_NE(del.err.find("../consumer.ini: not a station name"), std::string::npos) << del.err;
    EXPECT_TRUE(folder.exists("consumer.ini"));
    EXPECT_EQ(cli("radio list").out, "");
}

TEST_F(CliTest, RadioAddSaysWhyALinkFails) {
    HttpServer server;
    struct Case {
        std::string url;
        int code;
        const char* reason;
    } cases[] = {
        {"file:///etc/passwd?f=passwd.pls", 3, "Only http and https"},
        {server.url("/x?f=a.PLS"), 3, "must end in \".pls\""},
        {server.url("/gone?f=gone.pls"), 1, "HTTP 404"},
    };
    // Refused links exit with 3 and download failures with 1, each with its reason on stderr. An
    // unknown subcommand exits with 2.
    for (const Case& c : cases) {
        CliRun run = cli("radio add '" + c.url + "'");
        EXPECT_EQ(run.code, c.code) << c.url;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    // None of the failed adds leaves a file in the station folder.
    EXPECT_TRUE(fs::is_empty(folder.path("RadioList")));
    EXPECT_EQ(cli("radio frobnicate").code, 2);
}

TEST_F(CliTest, RenameWritesTheNameFileAndRestartsARunningServer) {
    // An invalid name exits with 3 before the name file is written.
    CliRun refused = cli("rename 'bad.name'");
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.err.find("Invalid name"), std::string::npos) << refused.err;
    EXPECT_FALSE(folder.exists("ServerName.change"));

    CliRun quiet = cli("rename 'Den Attic' --quiet");
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(folder.read("ServerName.change"), "Den Attic");

    auto server = startStandIn({});
    ASSERT_TRUE(server);
    ASSERT_TRUE(waitUntil(
        [] { return platform::findWindow({}, app::kServerWindowTitle).has_value(); }, 60s));
    // With a server window present, rename reports a restart, the first server process ends, and
    // the server log shows the new name.
    CliRun rename = cli("rename Attic");
    EXPECT_EQ(rename.code, 0) << rename.err;
    EXPECT_NE(rename.out.find("server: restarted"), std::string::npos) << rename.out;
    EXPECT_EQ(folder.read("ServerName.change"), "Attic");
    EXPECT_TRUE(server->wait(60s).has_value());  // the old server closed
    EXPECT_TRUE(
        waitUntil([&] { return folder.serverLog().find("name: Attic") != std::string::npos; }, 60s))
        << folder.serverLog();
}

}  // namespace
}  // namespace velloran::testing
