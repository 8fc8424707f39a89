/*
 * Checks process support: splitting a command line into arguments, finding a program in the
 * current directory, the program directory, a given path or PATH, starting a program with options
 * and reading its exit code, timed waits, terminating, and watching a process by its pid.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

TEST(Process, CommandLinesSplitAtBlanksOutsideQuotes) {
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"VararAderav", {"VararAderav"}},
        {"  videoi.exe  -a\t b ", {"videoi.exe", "-a", "b"}},
        {"\"/opt/My Server/run\" \"two words\" x", {"/opt/My Server/run", "two words", "x"}},
        {"a \"\" b", {"a", "", "b"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"", {}},
    };
    // The cases show that tabs count as blanks, that quotes group words and are removed, that an
    // empty pair of quotes gives an empty argument, that a backslash before a quote keeps the
    // quote, and that an empty line gives no arguments.
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, ProgramsAreFoundInTheSearchOrder) {
    TempFolder dir;
    const std::string saved = currentDirectory();
    writeBytes(dir.file("tool"), "#!/bin/sh\nexit 0\n");
    // The file needs the executable bit to be found, and plain lacks it.
    chmod(dir.file("tool").c_str(), 0755);
    writeBytes(dir.file("plain"), "not a program");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string here = currentDirectory();
    EXPECT_EQ(resolveProgram("tool"), here + "/tool");      // current directory
    // An ending of ".exe" is dropped before the lookup.
    EXPECT_EQ(resolveProgram("tool.exe"), here + "/tool");  // without the ending
    EXPECT_EQ(resolveProgram("test_platform"), programDirectory() + "/test_platform");
    EXPECT_EQ(resolveProgram("plain"), "");  // not executable
    EXPECT_EQ(resolveProgram("no-such-program-anywhere"), "");
    // A name that contains a path is returned unchanged if it exists and is not searched for.
    EXPECT_EQ(resolveProgram(dir.file("tool")), dir.file("tool"));  // a path as it stands
    EXPECT_EQ(resolveProgram(dir.file("missing")), "");
    const std::string sh = resolveProgram("sh");  // from PATH
    EXPECT_FALSE(sh.empty());
    // Only the last letter is checked, because where sh lives differs from one system to another.
    EXPECT_EQ(sh.back(), 'h');
    ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST(Process, StartsInTheGivenFolderAndReportsTheExitCode) {
    TempFolder dir;
    StartOptions options;
    options.workingDirectory = dir.path();
    options.hiddenWindow = true;
    options.priority = 5;
    // The shell writes its working directory into "where" inside dir and exits with 7, which wait
    // returns.
    auto process = Process::start("sh -c \"pwd > where; exit 7\"", options);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->wait(), 7);
    EXPECT_FALSE(process->running());
    char real[4096];
    ASSERT_TRUE(realpath(dir.path().c_str(), real));
    EXPECT_EQ(readBytes(dir.file("where")), std::string(real) + "\n");

    EXPECT_EQ(Process::start("no-such-program-anywhere"), nullptr);
    options.workingDirectory = dir.file("missing");
    // A working directory that does not exist makes start return null.
    EXPECT_EQ(Process::start("sh -c true", options), nullptr);
}

TEST(Process, TerminateEndsWithTheGivenCode) {
    auto process = Process::start("sleep 30");
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->running());
    // A timed wait on a process that is still running returns nullopt.
    EXPECT_EQ(process->wait(std::chrono::milliseconds(10)), std::nullopt);
    // The watcher is attached by pid; it sees the same process end but reports 0 where the
    // starting handle reports 33.
    auto watcher = Process::attach(process->pid());
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->running());
    ASSERT_TRUE(process->terminate(33));
    EXPECT_FALSE(process->running());
    EXPECT_EQ(process->exitCode(), 33);
    EXPECT_EQ(process->wait(std::chrono::milliseconds(10)), 33);
    // A process that has already ended cannot be terminated again.
    EXPECT_FALSE(process->terminate(33));  // already ended
    EXPECT_EQ(watcher->wait(std::chrono::seconds(10)), 0);
    EXPECT_FALSE(watcher->running());

    auto signalled = Process::start("sh -c \"kill -TERM $$\"");
    ASSERT_NE(signalled, nullptr);
    // A process killed by a signal reports 128 plus the signal number, so SIGTERM (15) gives 143.
    EXPECT_EQ(signalled->wait(), 128 + 15);
}

}  // namespace
}  // namespace velloran::platform
