// velloran-cli schedule and errors in a temporary program folder.
#include <gtest/gtest.h>

#include "e2e/support/files.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using velloran::e2e::put;
using velloran::e2e::slurp;

namespace fs = std::filesystem;

// code stays -1 when the tool did not exit normally, for example when a signal killed it.
struct CliRun {
    int code = -1;
    std::string out, err;
};

class ScheduleErrorsCliTest : public ::testing::Test {
  protected:
    // Copies the shipped consumer.ini, language.ini and language folder into a fresh program
    // folder; the platform root points inside the temporary folder.
    void SetUp() override {
        char pattern[] = "/tmp/velloran-e2e-schedule-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "program");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        fs::copy(VELLORAN_RES_DIR "/consumer.ini", root_ / "program/consumer.ini");
        fs::copy(VELLORAN_RES_DIR "/language.ini", root_ / "program/language.ini");
        fs::copy(VELLORAN_RES_DIR "/language", root_ / "program/language");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Runs from root_, so relative arguments such as media/Music resolve inside the temporary
    // folder; standard output and standard error are kept apart.
    CliRun cli(const std::string& args) {
        std::string command = "cd '" + root_.string() +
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
    fs::path root_;
};

// A fresh folder has nothing stored and the period is off. 4h is stored as the list text "4 hours"
// and means 4 × 3600 × 1000 = 14400000 ms. Off stores NOVALUE, and an unknown period ends with
// code 2.
TEST_F(ScheduleErrorsCliTest, ScheduleShowsAndStoresWhatTheDialogStores) {
    CliRun r = cli("schedule --json");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "{\"stored\":null,\"period\":\"off\",\"intervalMs\":0,\"known\":true}\n");

    r = cli("schedule 4h --json");
    EXPECT_EQ(r.code, 0) << r.err;
    // The list text of the language in force, as the dialog's OK stores it.
    EXPECT_EQ(
        r.out,
        "{\"stored\":\"4 hours\",\"period\":\"4h\",\"intervalMs\":14400000,\"known\":true}\n");
    r = cli("schedule");
    EXPECT_EQ(r.out,
              "period: 4h\nstored: 4 hours\nmeans: while the control panel runs, it "
              "refreshes the whole catalogue every 4 hours\n");

    r = cli("schedule off --json");
    EXPECT_EQ(r.out,
              "{\"stored\":\"NOVALUE\",\"period\":\"off\",\"intervalMs\":0,\"known\":true}\n");

    r = cli("schedule 3h");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown period '3h'"), std::string::npos);
    EXPECT_EQ(cli("schedule --help").code, 0);
}

// Adding both folders creates the catalogue, which is empty of errors at first. Two rows are then
// written straight into its errorinfo table with sqlite3, since nothing in the test makes the
// program skip a file.
TEST_F(ScheduleErrorsCliTest, ErrorsListsTheLeftOutFilesOfOneFolderOrOfAll) {
    EXPECT_EQ(cli("errors").out, "no catalogue in this folder\n");
    put(root_ / "media/Music/a.wav");
    put(root_ / "media/Films/f.avi");
    ASSERT_EQ(cli("add media/Music").code, 0);
    ASSERT_EQ(cli("add media/Films").code, 0);
    EXPECT_EQ(cli("errors").out, "no file was left out of the catalogue\n");

    // With a trailing slash, as the catalogue holds folder paths.
    std::string music = (root_ / "media/Music").string() + "/";
    std::string films = (root_ / "media/Films").string() + "/";
    std::string sql = "insert into errorinfo values('" + music +
                      "bad.mp3','the tags could not be read','" + music + "','" + music +
                      "'); insert into errorinfo values('" + films +
                      "x.avi','the file could not be opened','" + films + "','" + films + "');";
    ASSERT_EQ(
        std::system(
            ("sqlite3 '" + (root_ / "program/ares.dll").string() + "' \"" + sql + "\"").c_str()),
        0);
    // A folder argument limits the list to files of that folder, printed as path, tab, message.
    CliRun r = cli("errors media/Music");
    EXPECT_EQ(r.out, music + "bad.mp3\tthe tags could not be read\n");
    r = cli("errors --json");
    // Each row becomes one JSON line with file, message, folder and sharedFolder; the expected
    // order puts the Films row first.
    EXPECT_EQ(r.out, "{\"file\":\"" + films +
                         "x.avi\",\"message\":\"the file could not be "
                         "opened\",\"folder\":\"" +
                         films + "\",\"sharedFolder\":\"" + films + "\"}\n" + "{\"file\":\"" +
                         music +
                         "bad.mp3\",\"message\":\"the tags could not be "
                         "read\",\"folder\":\"" +
                         music + "\",\"sharedFolder\":\"" + music + "\"}\n");
    // More than one folder argument is a usage error, exit code 2.
    EXPECT_EQ(cli("errors a b").code, 2);
}

}  // namespace
