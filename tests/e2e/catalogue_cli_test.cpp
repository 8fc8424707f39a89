// The catalogue commands of the real velloran-cli in a temporary program
// folder: what each command leaves in the published catalogue.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;

struct CliRun {
    int code = -1;
    std::string out, err;
};

// Each test gets a temporary root with a program folder holding only consumer.ini, a platform
// root, and media files made by put with no content given: a.wav, Live/b.ogg, cover.jpg and
// Films/f.avi.
class CatalogueCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-catalogue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "program");
        fs::copy_file(VELLORAN_RES_DIR "/consumer.ini", root_ / "program/consumer.ini");
        fs::create_directories(root_ / "platform");
        // Process-wide, so each velloran-cli started from this test uses this root's platform
        // folder.
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        put(root_ / "media/Music/a.wav");
        put(root_ / "media/Music/Live/b.ogg");
        put(root_ / "media/Music/cover.jpg");
        put(root_ / "media/Films/f.avi");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs velloran-cli in the media folder (so relative paths are tested)
    // with --dir pointing at the program folder.
    CliRun cli(const std::string& args) { return cliRaw(args + " --dir '" + programDir() + "'"); }
    std::string programDir() const { return (root_ / "program").string(); }
    // Runs velloran-cli in the media folder with exactly these arguments.
    // `env` (assignments) goes before the program.
    CliRun cliRaw(const std::string& args, const std::string& env = {}) {
        // Running from the media folder lets tests pass relative names such as "Music"; env
        // assignments placed before the program apply to that one command only.
        std::string command = "cd '" + (root_ / "media").string() + "' && " + env +
                              " '" VELLORAN_BIN_DIR "/velloran-cli' " + args + " >'" +
                              (root_ / "out").string() + "' 2>'" + (root_ / "err").string() +
                              "' </dev/null";
        int status = std::system(command.c_str());
        CliRun r;
        // WEXITSTATUS holds only for a normal exit; a run killed by a signal reports -1.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(root_ / "out");
        r.err = slurp(root_ / "err");
        return r;
    }
    // folders --json writes one line per shared folder, in the form folderLine builds.
    std::string folders() { return cli("folders --json").out; }
    // Builds one expected line with the path absolute and ending in '/': folderLine("Films",
    // "media/Films", 0, 2, 0) gives
    // {"name":"Films","path":"<root>/media/Films/","audio":0,"video":2,"image":0}.
    std::string folderLine(const std::string& name, const std::string& path, int audio, int video,
                           int image) {
        return "{\"name\":\"" + name + "\",\"path\":\"" + (root_ / path).string() +
               "/\",\"audio\":" + std::to_string(audio) + ",\"video\":" + std::to_string(video) +
               ",\"image\":" + std::to_string(image) + "}\n";
    }
    // Compares rereva.dll, which the refresh error message calls the working copy, with ares.dll
    // byte for byte.
    bool workingEqualsPublished() {
        return slurp(root_ / "program/rereva.dll") == slurp(root_ / "program/ares.dll");
    }

    fs::path root_;
};

TEST_F(CatalogueCliTest, AddRefreshDeleteAndDeleteAll) {
    // Three files, a.wav and b.ogg as audio and cover.jpg as picture, in two folders: Music and
    // Live.
    CliRun r = cli("add Music --name 'My Music'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("3 files (2 audio, 0 video, 1 picture), 2 folders"), std::string::npos)
        << r.out;
    EXPECT_EQ(folders(), folderLine("My Music", "media/Music", 2, 0, 1));
    EXPECT_TRUE(workingEqualsPublished());
    EXPECT_TRUE(fs::exists(root_ / "media/Music/JpgPlaylist.sls"));

    // Adding a folder that is already shared exits with 3, not 1.
    r = cli("add Music");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("is already shared"), std::string::npos) << r.err;

    // An absolute path is accepted as well as one relative to the current folder.
    ASSERT_EQ(cli("add " + (root_ / "media/Films").string() + " --quiet").code, 0);
    put(root_ / "media/Films/g.mpg");
    fs::remove(root_ / "media/Music/a.wav");
    // Only Films is refreshed, so Films now counts f.avi and g.mpg while Music keeps its old count
    // of 2 audio though a.wav is gone.
    r = cli("refresh Films");
    ASSERT_EQ(r.code, 0) << r.err;
    // Refreshed folders are registered under their last component.
    EXPECT_EQ(folders(), folderLine("My Music", "media/Music", 2, 0, 1) +
                             folderLine("Films", "media/Films", 0, 2, 0));

    // refresh-all reaches Music too: a.wav is dropped, leaving 1 audio.
    r = cli("refresh-all");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 1, 0, 1) +
                             folderLine("Films", "media/Films", 0, 2, 0));

    r = cli("delete Music");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folders(), folderLine("Films", "media/Films", 0, 2, 0));
    EXPECT_TRUE(workingEqualsPublished());

    // Deleting a folder that is no longer shared exits with 1.
    r = cli("delete Music");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is not a shared folder"), std::string::npos) << r.err;

    // delete-all leaves no folder lines, and the working copy again equals ares.dll.
    ASSERT_EQ(cli("delete-all").code, 0);
    EXPECT_EQ(folders(), "");
    EXPECT_TRUE(workingEqualsPublished());
}

TEST_F(CatalogueCliTest, FoldersCountsEachFileOnceUnderItsOwnSharedFolder) {
    ASSERT_EQ(cli("add Music --quiet").code, 0);
    // A folder that holds a shared folder may be shared too; the inner
    // folder's files are its own, not the outer one's as well.
    CliRun r = cli("add . --name Media --quiet");
    ASSERT_EQ(r.code, 0) << r.err;
    // Media counts f.avi, whose Films folder is not shared on its own, but none of the three files
    // under Music.
    EXPECT_EQ(folders(),
              folderLine("Music", "media/Music", 2, 0, 1) + folderLine("Media", "media", 0, 1, 0));
}

TEST_F(CatalogueCliTest, AMissingSharedFolderIsKeptAndTheRefreshSaysSo) {
    ASSERT_EQ(cli("add Music --quiet").code, 0);
    ASSERT_EQ(cli("add Films --quiet").code, 0);
    // Renaming the folder makes it vanish as an unmounted disk would.
    fs::rename(root_ / "media/Music", root_ / "media/Unmounted");
    // Both commands must exit 1 with the warning, while the missing folder stays listed with the
    // counts of its last scan.
    for (const char* command : {"refresh-all", "refresh Music"}) {
        CliRun r = cli(command);
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_NE(r.err.find("Warning: the shared folder " + (root_ / "media/Music").string() +
                             "/ is missing or cannot be read"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(folders(), folderLine("Music", "media/Music", 2, 0, 1) +
                                 folderLine("Films", "media/Films", 0, 1, 0))
            << command;
    }
}

TEST_F(CatalogueCliTest, TheSummarySaysWhatWasLeftOut) {
    // A FIFO named like a track and a link to the root of the file system: the two entries the
    // summary counts as left out.
    ASSERT_EQ(mkfifo((root_ / "media/Music/pipe.mp3").c_str(), 0600), 0);
    fs::create_directory_symlink("/", root_ / "media/Music/everything");
    CliRun r = cli("add Music");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("left out: 2 entries that cannot be served"), std::string::npos) << r.out;
    // The add still succeeds with the counts of the ordinary files only, so neither the FIFO nor
    // anything under the link was counted.
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 2, 0, 1));
}

TEST_F(CatalogueCliTest, InterruptCancelsAndLeavesTheCatalogueAsItWas) {
    // 40 folders of 200 files each (8000 in all) make refresh-all run long enough to be
    // interrupted partway.
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 200; ++f) {
            put(root_ / "media/Big" / std::to_string(d) / (std::to_string(f) + ".wav"), "");
        }
    }
    ASSERT_EQ(cli("add Big --quiet").code, 0);
    std::string before = slurp(root_ / "program/ares.dll");

    // fork and exec instead of std::system give the test the child's pid to signal; the child's
    // stderr goes to the err file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int err = open((root_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(VELLORAN_BIN_DIR "/velloran-cli", "velloran-cli", "refresh-all", "--quiet", "--dir",
              (root_ / "program").c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without running the test process's exit
        // handlers in the child.
        _exit(127);
    }
    // The job's first transaction on the working copy shows it has started.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 200 microseconds for at most 20 seconds; if the journal never appears, SIGINT is
    // sent at the deadline anyway.
    while (!fs::exists(root_ / "program/rereva.dll-journal") &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(200);
    }
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // A cancelled run exits with 3, says "cancelled" on stderr, and leaves ares.dll as it was
    // before.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(slurp(root_ / "err").find("cancelled"), std::string::npos);
    EXPECT_TRUE(workingEqualsPublished());
    EXPECT_EQ(slurp(root_ / "program/ares.dll"), before);
}

TEST_F(CatalogueCliTest, UsageErrorsAndMissingFolders) {
    // A missing folder, an unknown option, a refresh with no name and an extra argument to
    // refresh-all are all usage errors, exit 2.
    EXPECT_EQ(cli("add").code, 2);
    EXPECT_EQ(cli("add Music --bogus").code, 2);
    EXPECT_EQ(cli("refresh").code, 2);
    EXPECT_EQ(cli("refresh-all extra").code, 2);
    // A folder that does not exist exits with 1, its name shown with a trailing '/'.
    CliRun r = cli("add NoSuchFolder");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("NoSuchFolder/: no such folder"), std::string::npos) << r.err;
    r = cli("add Music/cover.jpg");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is a file, not a folder"), std::string::npos) << r.err;
    // With nothing shared, refresh-all still succeeds and says so; --quiet silences even that
    // line.
    r = cli("refresh-all");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "no shared folders: nothing to refresh\n");
    EXPECT_EQ(cli("refresh-all --quiet").out, "");
}

// Options are taken where they stand: a value is the next argument whatever
// it looks like, and "--" ends the options.
TEST_F(CatalogueCliTest, OptionsAreParsedWhereTheyStand) {
    // A real folder named "-q", for an argument that looks like an option.
    put(root_ / "media/-q/x.wav");
    CliRun r = cli("add Music --name -q");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(-q)"), std::string::npos) << r.out;  // not quiet: named "-q"
    // --name=--dir sets the name "--dir" in the joined form, and after "--" the argument -q is the
    // folder to add, not the quiet flag.
    r = cliRaw("add --dir '" + programDir() + "' --name=--dir --quiet -- -q");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Music is named "-q", and media/-q, holding x.wav, is named "--dir".
    EXPECT_EQ(folders(),
              folderLine("-q", "media/Music", 2, 0, 1) + folderLine("--dir", "media/-q", 1, 0, 0));
    // --name as the last argument, with no value after it, is a usage error.
    r = cliRaw("add Films --dir '" + programDir() + "' --name");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--name needs NAME"), std::string::npos) << r.err;
    // A flag given a value with '=' is a usage error too.
    r = cli("folders --quiet=1");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--quiet takes no value"), std::string::npos) << r.err;
}

// Counts agree with their nouns, in the summaries and the folder list.
TEST_F(CatalogueCliTest, CountsInWords) {
    // One file in one folder, so every count must take the singular noun.
    put(root_ / "media/One/only.jpg");
    CliRun r = cli("add One");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(": 1 file (0 audio, 0 video, 1 picture), 1 folder, "), std::string::npos)
        << r.out;
    r = cli("refresh One");
    EXPECT_NE(r.out.find("refreshed 1 shared folder: 1 file"), std::string::npos) << r.out;
    EXPECT_NE(cli("folders").out.find("\t0 audio, 0 video, 1 picture\n"), std::string::npos);
    EXPECT_EQ(cli("delete-all").out, "deleted all 1 shared folder\n");
}

TEST_F(CatalogueCliTest, ProgramFolderMustBeOne) {
    // An empty folder is not a program folder: the add must fail with 1 and write nothing into it.
    fs::create_directories(root_ / "not-a-program-folder");
    std::string command = "'" VELLORAN_BIN_DIR "/velloran-cli' add '" +
                          (root_ / "media/Music").string() + "' --dir '" +
                          (root_ / "not-a-program-folder").string() + "' 2>'" +
                          (root_ / "err").string() + "'";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(slurp(root_ / "err").find("is not a program folder"), std::string::npos)
        << slurp(root_ / "err");
    EXPECT_TRUE(fs::is_empty(root_ / "not-a-program-folder"));

    // A --dir that does not exist fails with 1 and names the path.
    command = "'" VELLORAN_BIN_DIR "/velloran-cli' folders --dir '" + (root_ / "missing").string() +
              "' 2>'" + (root_ / "err").string() + "'";
    status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(slurp(root_ / "err").find("no such folder: " + (root_ / "missing").string()),
              std::string::npos)
        << slurp(root_ / "err");
}

// Every command answers --help with its usage and all its options, and
// `help COMMAND` says the same.
TEST_F(CatalogueCliTest, EveryCommandHasItsHelp) {
    CliRun list = cliRaw("help");
    ASSERT_EQ(list.code, 0);
    std::vector<std::string> names;
    // The names are the words after the two leading blanks of each line that follows "commands:\n"
    // (10 characters); the loop stops at the first line not indented.
    std::istringstream lines(list.out.substr(list.out.find("commands:\n") + 10));
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // At least ten names, so a change in the help text that left the parse empty fails here
    // instead of passing with no checks.
    ASSERT_GE(names.size(), 10u) << list.out;
    for (const std::string& name : names) {
        CliRun help = cliRaw(name + " --help");
        EXPECT_EQ(help.code, 0) << name << help.err;
        EXPECT_EQ(help.out.rfind("usage: velloran-cli " + name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--help"), std::string::npos) << name;
        EXPECT_EQ(cliRaw("help " + name).out, help.out) << name;
    }
    EXPECT_NE(cliRaw("add --help").out.find("--name NAME"), std::string::npos);
    EXPECT_NE(cliRaw("serve --help").out.find("--watchdog-ms MS"), std::string::npos);
    CliRun version = cliRaw("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("velloran-cli ", 0), 0u) << version.out;
}

// One writer of a catalogue at a time: a command waits while another program
// holds the writer lock, says so, and goes on once it is released.
TEST_F(CatalogueCliTest, WaitsForAnotherWriterOfTheCatalogue) {
    // Close-on-exec: the command must not inherit the lock it waits for.
    int fd = open((root_ / "program/catalogue.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // flock takes the lock on this open file; the child opens its own descriptor of
    // catalogue.lock, so its attempt contends with this one.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int err = open((root_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        int out = open((root_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl(VELLORAN_BIN_DIR "/velloran-cli", "velloran-cli", "add",
              (root_ / "media/Music").c_str(), "--dir", (root_ / "program").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls the err file every 20 ms for up to 30 seconds until the command reports that it is
    // waiting.
    while (slurp(root_ / "err").find("waiting for it to finish") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(20000);
    }
    EXPECT_NE(slurp(root_ / "err").find("another program is writing this catalogue"),
              std::string::npos);
    // Nothing is written while the other program holds the lock.
    EXPECT_FALSE(fs::exists(root_ / "program/rereva.dll"));
    int status = 0;
    // WNOHANG returns 0 while the child still runs: it is waiting, not done.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    // Closing the only descriptor releases the lock, after which the add must go on and exit 0.
    close(fd);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(root_ / "err");
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 2, 0, 1));
}

TEST_F(CatalogueCliTest, AWorkingCopyThatCannotBeWrittenFailsAndPublishesNothing) {
    ASSERT_EQ(cli("add Music").code, 0);
    const std::string before = slurp(root_ / "program/ares.dll");
    // A new file, so the refresh has a change to write.
    put(root_ / "media/Music/new.wav");
    // Every write to the working copy fails as on a full disk.
    CliRun r = cliRaw("refresh Music --dir '" + programDir() + "'",
                      "LD_PRELOAD='" VELLORAN_BIN_DIR
                      "/libvelloran_failing_writes.so' VELLORAN_FAIL_WRITES_TO=rereva.dll");
    // The failed write exits with 1, names the working copy, prints no "refreshed" summary and
    // leaves ares.dll unchanged.
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(
        r.err.find("velloran-cli refresh: the working copy ./rereva.dll could not be written"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("refreshed"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(root_ / "program/ares.dll"), before);
    // Written again, the same refresh goes through.
    EXPECT_EQ(cli("refresh Music").code, 0);
    // The earlier failure left nothing behind: new.wav now counts, giving 3 audio.
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 3, 0, 1));
}

TEST_F(CatalogueCliTest, RunsHereWhileAPanelOfAnotherProgramFolderRuns) {
    // The panel's instance mutex is held, but no panel window of this program
    // folder takes the command: it runs here, under the catalogue's lock.
    bool existed = false;
    auto instance = velloran::platform::NamedMutex::create("AVServer", &existed);
    // instance lives to the end of the test, so the mutex is held while the add runs.
    ASSERT_NE(instance, nullptr);
    CliRun r = cli("add Music");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 2, 0, 1));
}

}  // namespace
