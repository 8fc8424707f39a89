// The whole start-up and shut-down sequence in a temporary program folder.
#include "app/velloran_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/configuration.h"
#include "app/scan_type_list.h"
#include "app/server_interface.h"
#include "app/support/program_folder.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/text.h"
#include "platform/window_bus.h"

namespace velloran::app {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using testing::ProgramFolderTest;

// Registry keys the start-up writes for the image library; the version and quantum depth found in
// this key's name are checked below.
constexpr char kQuantumKey[] = "SOFTWARE\\ImageMagick\\6.0.4\\Q:16";
constexpr char kCurrentKey[] = "SOFTWARE\\ImageMagick\\Current";
// The named mutexes a start creates; at exit only the first one is closed by the app.
constexpr const char* kMutexNames[] = {"AVServer", "DBSYNICMUTEX", "ALTERNATEMUTEX", "ThreadMutex"};

// Records what the front end was asked to do.
struct RecordingUi : AppUi {
    // Each UI request in order, as "drop:<brand>", "sheet:<brand>:<caption>" or "message:<text>",
    // so a test can compare the whole sequence.
    std::vector<std::string> calls;
    void createDropWindow(const BrandTraits& brand) override {
        calls.push_back(std::string("drop:") + brand.name);
    }
    void runMainSheet(const BrandTraits& brand, const std::string& caption) override {
        calls.push_back(std::string("sheet:") + brand.name + ":" + caption);
    }
    void showMessage(const std::string& text) override { calls.push_back("message:" + text); }
};

// WM_CLOSE messages a window received within a short deadline.
int closesReceived(platform::WindowEndpoint& window) {
    // Dispatches one message at a time with 50 ms waits until a WM_CLOSE arrives or two seconds
    // pass, so the result is 1 once a close is seen and 0 on timeout.
    int closes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (closes == 0 && std::chrono::steady_clock::now() < deadline) {
        window.dispatchOne(
            [&](const platform::WindowMessage& m) {
                if (m.msg == platform::WM_CLOSE) ++closes;
                // The handler's return value is the message result; 0 is enough here.
                return int64_t{0};
            },
            std::chrono::milliseconds(50));
    }
    return closes;
}

class StartupTest : public ProgramFolderTest {
  protected:
    // Runs before each test, after the base fixture's own set-up.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        installShippedLanguageFiles();
    }
    // The working folders live under platformRoot's system folder, not under the program folder.
    fs::path dumpFolder() const { return platformRoot() / "system" / "VararAderavDump"; }
    // Reads consumer.ini directly, with "<absent>" as the default, so a missing key is told apart
    // from an empty value.
    std::string consumerValue(const char* section, const char* key) {
        return platform::iniReadString((folder() / "consumer.ini").string(), section, key,
                                       "<absent>", 80);
    }
};

TEST_F(StartupTest, FullSequenceAndShutdown) {
    writeConsumerIni("HALMERIX");
    // Endpoints with the titles the app looks for, so the start and the exit can send them
    // WM_CLOSE.
    auto server = platform::WindowEndpoint::create(kServerWindowTitle, "VararAderavWindow");
    auto aggregation = platform::WindowEndpoint::create(kContentAggregationTitle, "Aggregation");
    ASSERT_TRUE(server && aggregation);

    RecordingUi ui;
    CVelloranApp app;
    EXPECT_EQ(app.DefaultServerName(), "Halmerix Media Server");
    app.setUi(&ui);
    // InitInstance returns false on a normal run too, once the sheet has closed; outcome tells
    // which way the start ended.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.outcome(), StartOutcome::SheetClosed);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"drop:HALMERIX",
                                                  "sheet:HALMERIX:Media Server Control Panel"}));
    EXPECT_EQ(app.SheetCaption(), "Media Server Control Panel");

    // The server left running was asked to close.
    EXPECT_EQ(closesReceived(*server), 1);
    // The default list, without WMV.
    EXPECT_EQ(ScanTypeList()->size(), 21u);
    // The server name file: exactly the brand's default name, no BOM, no line end.
    EXPECT_EQ(readText(folder() / "ServerName.change"), "Halmerix Media Server");
    // The working folders.
    for (const char* sub : {"", "myplaylist", "videoi", "LiveUpdate"}) {
        EXPECT_TRUE(fs::is_directory(dumpFolder() / sub)) << sub;
    }
    EXPECT_EQ(app.liveUpdateFolder(), (dumpFolder() / "LiveUpdate").string());
    EXPECT_EQ(consumerValue("ServerExit", "ServerExitFlag"), "0");
    // The image library's keys point at the program folder.
    const std::string dir = folder().string();
    // All three path values in both keys equal the program folder.
    for (const char* key : {kQuantumKey, kCurrentKey}) {
        for (const char* name : {"BinPath", "ConfigurePath", "LibPath"}) {
            EXPECT_EQ(platform::regGetString(Hive::LocalMachine, key, name), dir) << key << name;
        }
    }
    EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "Version"), "6.0.4");
    EXPECT_EQ(platform::regGetDword(Hive::LocalMachine, kCurrentKey, "QuantumDepth"), 16u);
    // The four mutexes exist.
    for (const char* name : kMutexNames)
        EXPECT_NE(platform::NamedMutex::open(name), nullptr) << name;
    EXPECT_TRUE(app.ownsInstance());

    // ExitInstance returns 0, removes the image library key tree and sends WM_CLOSE to the
    // aggregation window.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(platform::regKeyExists(Hive::LocalMachine, "SOFTWARE\\ImageMagick"));
    EXPECT_EQ(closesReceived(*aggregation), 1);
    // Only "AVServer" is closed at exit; the others go with the process.
    EXPECT_EQ(platform::NamedMutex::open("AVServer"), nullptr);
    EXPECT_NE(platform::NamedMutex::open("DBSYNICMUTEX"), nullptr);
}

TEST_F(StartupTest, SecondStartEndsSilentlyAndLeavesTheFirstAlone) {
    writeConsumerIni("CORVANTH");
    CVelloranApp first;
    // The first start has no UI attached and still runs through to SheetClosed.
    ASSERT_FALSE(first.InitInstance());
    ASSERT_EQ(first.outcome(), StartOutcome::SheetClosed);
    // The running instance's state, to be left alone by the second start.
    platform::iniWriteString((folder() / "consumer.ini").string(), "ServerExit", "ServerExitFlag",
                             "running");
    writeText(folder() / "ServerName.change", "Renamed by the user");

    RecordingUi ui;
    CVelloranApp second;
    second.setUi(&ui);
    EXPECT_FALSE(second.InitInstance());
    // The second start stops at the instance check, with no UI calls and no writes.
    EXPECT_EQ(second.outcome(), StartOutcome::AlreadyRunning);
    EXPECT_FALSE(second.ownsInstance());
    // Exiting a start that does not own the instance leaves the first one's mutexes and keys in
    // place, as checked below.
    second.ExitInstance();

    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(consumerValue("ServerExit", "ServerExitFlag"), "running");
    EXPECT_EQ(readText(folder() / "ServerName.change"), "Renamed by the user");
    // The first instance's image-library keys survive the second start.
    EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "BinPath"),
              folder().string());
    for (const char* name : kMutexNames)
        EXPECT_NE(platform::NamedMutex::open(name), nullptr) << name;

    // Only the owning instance's exit removes the image library keys.
    first.ExitInstance();
    EXPECT_FALSE(platform::regKeyExists(Hive::LocalMachine, "SOFTWARE\\ImageMagick"));
}

// Run in a child process by the test below: one start in the current
// directory; the exit code tells the outcome and how many UI steps ran.
TEST(StartupChild, OneStartInTheCurrentFolder) {
    // Skipped unless the environment variable is set, so an ordinary test run passes over it.
    if (!std::getenv("VELLORAN_APP_CHILD_START")) GTEST_SKIP() << "started by another test only";
    RecordingUi ui;
    CVelloranApp app;
    app.setUi(&ui);
    app.InitInstance();
    app.ExitInstance();
    // Exit code = outcome × 10 + number of UI calls; for example, SheetClosed with a drop window
    // and a sheet gives SheetClosed × 10 + 2.
    std::exit(static_cast<int>(app.outcome()) * 10 + static_cast<int>(ui.calls.size()));
}

TEST_F(StartupTest, SecondStartInAnotherProcess) {
    writeConsumerIni("HALMERIX");
    // Starts this test binary, filtered to the child test, in the program folder and waits up to
    // 30 s; it returns -1 when the start fails and -2 when the wait gives no code.
    auto startChild = [&] {
        // Set just before the start so the child inherits it, and unset right after so it does not
        // remain set for the rest of this process.
        setenv("VELLORAN_APP_CHILD_START", "1", 1);
        platform::StartOptions options;
        options.workingDirectory = folder().string();
        auto child = platform::Process::start(
            "\"" + platform::joinPath(platform::programDirectory(), "test_app") +
                "\" --gtest_filter=StartupChild.OneStartInTheCurrentFolder",
            options);
        unsetenv("VELLORAN_APP_CHILD_START");
        if (!child) return -1;
        return child->wait(std::chrono::seconds(30)).value_or(-2);
    };
    {
        CVelloranApp first;
        ASSERT_FALSE(first.InitInstance());
        ASSERT_TRUE(first.ownsInstance());
        // Ended at the instance check, with no window and no message.
        EXPECT_EQ(startChild(), static_cast<int>(StartOutcome::AlreadyRunning) * 10);
        EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "BinPath"),
                  folder().string());
        // ExitInstance inside the block releases the instance before the next child start.
        first.ExitInstance();
    }
    // Once the first instance is gone, a start runs through: drop window and sheet.
    EXPECT_EQ(startChild(), static_cast<int>(StartOutcome::SheetClosed) * 10 + 2);
}

// Brand text in any letter case selects the brand; the first brand shows no drop window; an empty
// or unknown brand ends with UnknownBrand and no UI call.
TEST_F(StartupTest, BrandDecidesWhatIsShown) {
    struct Case {
        const char* brand;
        StartOutcome outcome;
        std::vector<std::string> calls;
        const char* serverName;
    } cases[] = {
        {"tavro",
         StartOutcome::SheetClosed,
         {"sheet:TAVRO:Media Server Control Panel"},
         "Tavro Media Server"},
        {"Halmerix",
         StartOutcome::SheetClosed,
         {"drop:HALMERIX", "sheet:HALMERIX:Media Server Control Panel"},
         "Halmerix Media Server"},
        {"cOrVaNtH",
         StartOutcome::SheetClosed,
         {"drop:CORVANTH", "sheet:CORVANTH:Media Server Control Panel"},
         "Media Server"},
        {"", StartOutcome::UnknownBrand, {}, ""},
        {"ACME", StartOutcome::UnknownBrand, {}, ""},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // The name file is removed before each case so the checks see only this case's write; the
        // error_code overload ignores a file that does not exist.
        fs::remove(folder() / "ServerName.change", ignored);
        writeConsumerIni(c.brand);
        RecordingUi ui;
        CVelloranApp app;
        app.setUi(&ui);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.outcome(), c.outcome) << c.brand;
        EXPECT_EQ(ui.calls, c.calls) << c.brand;
        // An unknown brand writes no (empty) name file that would outlive it.
        EXPECT_EQ(fs::exists(folder() / "ServerName.change"), *c.serverName != 0) << c.brand;
        // For the unknown brands the file is absent, and the expected content is the empty string.
        EXPECT_EQ(readText(folder() / "ServerName.change"), c.serverName) << c.brand;
        // An unknown brand still ran every step up to the caption.
        EXPECT_EQ(app.SheetCaption(), "Media Server Control Panel") << c.brand;
        EXPECT_EQ(consumerValue("ServerExit", "ServerExitFlag"), "0") << c.brand;
        app.ExitInstance();
    }
}

TEST_F(StartupTest, ExistingServerNameFileIsKept) {
    writeConsumerIni("HALMERIX");
    // Non-ASCII text and a line end, which the start must leave byte for byte.
    writeText(folder() / "ServerName.change", "Wohnzimmer \xC3\xBC\n");
    CVelloranApp app;
    app.InitInstance();
    app.ExitInstance();
    EXPECT_EQ(readText(folder() / "ServerName.change"), "Wohnzimmer \xC3\xBC\n");
}

// Another installation's values are overwritten during the run and put back at exit.
TEST_F(StartupTest, AnotherInstallationsImageLibraryKeysAreRestored) {
    writeConsumerIni("HALMERIX");
    platform::regSetString(Hive::LocalMachine, kCurrentKey, "BinPath", "/opt/imagelib/bin");
    platform::regSetString(Hive::LocalMachine, kCurrentKey, "Version", "6.9.0");
    CVelloranApp app;
    app.InitInstance();
    EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "BinPath"),
              folder().string());
    app.ExitInstance();
    EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "BinPath"),
              "/opt/imagelib/bin");
    EXPECT_EQ(platform::regGetString(Hive::LocalMachine, kCurrentKey, "Version"), "6.9.0");
    // The version key this run created is gone again; the other installation's stays.
    EXPECT_FALSE(platform::regKeyExists(Hive::LocalMachine, "SOFTWARE\\ImageMagick\\6.0.4"));
    EXPECT_TRUE(platform::regKeyExists(Hive::LocalMachine, kCurrentKey));
}

// failSessionStepForTesting makes one environment step fail. Either failure ends the start before
// the AVServer mutex is taken and before the exit flag is written; only the OLE failure asks the
// UI to show a message.
TEST_F(StartupTest, EnvironmentFailuresEndStartUpBeforeTheInstanceIsClaimed) {
    writeConsumerIni("HALMERIX");
    struct Case {
        platform::SessionStep step;
        StartOutcome outcome;
        std::vector<std::string> calls;
    } cases[] = {
        {platform::SessionStep::Ole,
         StartOutcome::OleFailed,
         {"message:Ole Initialization Failed"}},
        {platform::SessionStep::Sockets, StartOutcome::SocketsFailed, {}},
    };
    for (const Case& c : cases) {
        platform::failSessionStepForTesting(c.step, true);
        RecordingUi ui;
        CVelloranApp app;
        app.setUi(&ui);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(app.InitInstance());
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Turned off right after the start, before any check, so a failed check cannot leave it
        // set for the next case.
        platform::failSessionStepForTesting(c.step, false);
        EXPECT_EQ(app.outcome(), c.outcome);
        EXPECT_EQ(ui.calls, c.calls);
        // Only the sockets failure prints a line on standard output.
        EXPECT_EQ(out, c.outcome == StartOutcome::SocketsFailed
                           ? "Failed to load Winsock library!\n"
                           : "");
        EXPECT_EQ(platform::NamedMutex::open("AVServer"), nullptr);
        EXPECT_EQ(consumerValue("ServerExit", "ServerExitFlag"), "<absent>");
        app.ExitInstance();
        // After a failed start, the exit leaves no image library keys.
        EXPECT_FALSE(platform::regKeyExists(Hive::LocalMachine, "SOFTWARE\\ImageMagick"));
    }
}

}  // namespace
}  // namespace velloran::app
