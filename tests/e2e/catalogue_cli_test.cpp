// The catalogue commands of the real velloran-cli in a temporary program
// folder: what each command leaves in the published catalogue.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;

struct CliRun {
    int code = -1;
    std::string out, err;
};

class CatalogueCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-catalogue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "program");
        fs::create_directories(root_ / "platform");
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
    CliRun cli(const std::string& args) {
        std::string command = "cd '" + (root_ / "media").string() +
                              "' && '" VELLORAN_BIN_DIR "/velloran-cli' " + args + " --dir '" +
                              (root_ / "program").string() + "' >'" + (root_ / "out").string() +
                              "' 2>'" + (root_ / "err").string() + "' </dev/null";
        int status = std::system(command.c_str());
        CliRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(root_ / "out");
        r.err = slurp(root_ / "err");
        return r;
    }
    std::string folders() { return cli("folders --json").out; }
    std::string folderLine(const std::string& name, const std::string& path, int audio, int video,
                           int image) {
        return "{\"name\":\"" + name + "\",\"path\":\"" + (root_ / path).string() +
               "/\",\"audio\":" + std::to_string(audio) + ",\"video\":" + std::to_string(video) +
               ",\"image\":" + std::to_string(image) + "}\n";
    }
    bool workingEqualsPublished() {
        return slurp(root_ / "program/rereva.dll") == slurp(root_ / "program/ares.dll");
    }

    fs::path root_;
};

TEST_F(CatalogueCliTest, AddRefreshDeleteAndDeleteAll) {
    CliRun r = cli("add Music --name 'My Music'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("3 files (2 audio, 0 video, 1 pictures), 2 folders"), std::string::npos)
        << r.out;
    EXPECT_EQ(folders(), folderLine("My Music", "media/Music", 2, 0, 1));
    EXPECT_TRUE(workingEqualsPublished());
    EXPECT_TRUE(fs::exists(root_ / "media/Music/JpgPlaylist.sls"));

    r = cli("add Music");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("is already shared"), std::string::npos) << r.err;

    ASSERT_EQ(cli("add " + (root_ / "media/Films").string() + " --quiet").code, 0);
    put(root_ / "media/Films/g.mpg");
    fs::remove(root_ / "media/Music/a.wav");
    r = cli("refresh Films");
    ASSERT_EQ(r.code, 0) << r.err;
    // Refreshed folders are registered under their last component.
    EXPECT_EQ(folders(), folderLine("My Music", "media/Music", 2, 0, 1) +
                             folderLine("Films", "media/Films", 0, 2, 0));

    r = cli("refresh-all");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 1, 0, 1) +
                             folderLine("Films", "media/Films", 0, 2, 0));

    r = cli("delete Music");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folders(), folderLine("Films", "media/Films", 0, 2, 0));
    EXPECT_TRUE(workingEqualsPublished());

    r = cli("delete Music");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is not a shared folder"), std::string::npos) << r.err;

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
    EXPECT_EQ(folders(),
              folderLine("Music", "media/Music", 2, 0, 1) + folderLine("Media", "media", 0, 1, 0));
}

TEST_F(CatalogueCliTest, AMissingSharedFolderIsKeptAndTheRefreshSaysSo) {
    ASSERT_EQ(cli("add Music --quiet").code, 0);
    ASSERT_EQ(cli("add Films --quiet").code, 0);
    fs::rename(root_ / "media/Music", root_ / "media/Unmounted");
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
    ASSERT_EQ(mkfifo((root_ / "media/Music/pipe.mp3").c_str(), 0600), 0);
    fs::create_directory_symlink("/", root_ / "media/Music/everything");
    CliRun r = cli("add Music");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("left out: 2 entries that cannot be served"), std::string::npos) << r.out;
    EXPECT_EQ(folders(), folderLine("Music", "media/Music", 2, 0, 1));
}

TEST_F(CatalogueCliTest, InterruptCancelsAndLeavesTheCatalogueAsItWas) {
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 200; ++f) {
            put(root_ / "media/Big" / std::to_string(d) / (std::to_string(f) + ".wav"), "");
        }
    }
    ASSERT_EQ(cli("add Big --quiet").code, 0);
    std::string before = slurp(root_ / "program/ares.dll");

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int err = open((root_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(VELLORAN_BIN_DIR "/velloran-cli", "velloran-cli", "refresh-all", "--quiet", "--dir",
              (root_ / "program").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The job's first transaction on the working copy shows it has started.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(root_ / "program/rereva.dll-journal") &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(200);
    }
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(slurp(root_ / "err").find("cancelled"), std::string::npos);
    EXPECT_TRUE(workingEqualsPublished());
    EXPECT_EQ(slurp(root_ / "program/ares.dll"), before);
}

TEST_F(CatalogueCliTest, UsageErrorsAndMissingFolders) {
    EXPECT_EQ(cli("add").code, 2);
    EXPECT_EQ(cli("add Music --bogus").code, 2);
    EXPECT_EQ(cli("refresh").code, 2);
    EXPECT_EQ(cli("refresh-all extra").code, 2);
    CliRun r = cli("add NoSuchFolder");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
    r = cli("refresh-all");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "no shared folders: nothing to refresh\n");
}

TEST_F(CatalogueCliTest, RefusedWhileTheControlPanelRuns) {
    bool existed = false;
    auto instance = velloran::platform::NamedMutex::create("AVServer", &existed);
    ASSERT_NE(instance, nullptr);
    CliRun r = cli("add Music");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("the control panel is running"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "program/ares.dll"));
    instance.reset();
    EXPECT_EQ(cli("add Music").code, 0);
}

}  // namespace
