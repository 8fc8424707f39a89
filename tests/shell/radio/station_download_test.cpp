/*
 * Tests that turn pasted text into a stored playlist file in the station folder, using a local
 * HTTP server that answers each path as told. Each case goes through addStationFromText with the
 * fixture's options. The fixture lists the files below the program folder's root before and after,
 * so it can check that only the expected station file appears and no other file stays behind.
 * Texts that are not station links get a status and a message without any request, and failed
 * downloads leave earlier files as they were. The queued job runs the same download away from the
 * caller's thread, reports start and finish to an observer, and can cancel a request that is still
 * waiting.
 */
#include "shell/radio/station_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "shell/radio/station_download_job.h"
#include "shell/radio/station_list.h"
#include "shell/support/http_server.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

namespace fs = std::filesystem;
using testing::HttpAnswer;

// The Title1 line holds a parenthesis group before the title, so the station is stored as "Smooth
// Jazz.pls". The File1 link inside it is never fetched.
const std::string kJazz =
    "[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:1/jazz\r\n"
    "Title1=(#1 - 12/500) Smooth Jazz\r\nLength1=-1\r\nVersion=2\r\n";

// Every file below the test's root, relative to it: nothing may appear
// outside the station folder, and no temporary file may stay.
std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> files;
    // Only regular files count, so directories such as the station folder itself never show up as
    // added.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    }
    // Both snapshots must be sorted, because std::set_difference in added() expects its two ranges
    // in order.
    std::sort(files.begin(), files.end());
    return files;
}

class StationDownloadTest : public ::testing::Test {
  protected:
    testing::ProgramFolder folder;
    testing::HttpServer server;
    // Members start in declaration order, so folder already exists when stationFolder() is called;
    // the station_list test shows that this path lies below the folder.
    std::string stations = stationFolder();
    StationDownloadOptions options;
    std::vector<std::string> before;

    // before is taken last, after ensureStationFolder, so later comparisons see only files written
    // by the code under test.
    StationDownloadTest() {
        options.connectTimeout = std::chrono::seconds(20);
        options.timeout = std::chrono::seconds(60);
        ensureStationFolder(stations);
        before = filesBelow(folder.root());
    }

    StationDownloadResult add(const std::string& text) {
        return addStationFromText(text, stations, options);
    }
    // The files that appeared in the program folder's tree since the start.
    std::vector<std::string> added() {
        std::vector<std::string> now = filesBelow(folder.root()), out;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::back_inserter(out));
        return out;
    }
};

TEST_F(StationDownloadTest, APlaylistIsStoredUnderItsTitleWithTheBytesAsSent) {
    server.answer("/tune.php", HttpAnswer::ok(kJazz));
    // The link's name is listen.pls, yet the file is stored under the playlist's title.
    auto result = add(server.url("/tune.php?id=7&file=listen.pls"));
    ASSERT_EQ(result.status, StationDownloadStatus::Added) << result.message;
    EXPECT_EQ(result.stationName, "Smooth Jazz.pls");
    EXPECT_EQ(result.title, "Smooth Jazz");
    // Exactly one new file appears, and it sits under program/RadioList, so no temporary file
    // remains.
    EXPECT_EQ(added(), std::vector<std::string>{"program/RadioList/Smooth Jazz.pls"});
    EXPECT_EQ(folder.read("RadioList/Smooth Jazz.pls"), kJazz);  // CR LF kept, nothing added
}

TEST_F(StationDownloadTest, TitlesAndLinkNamesNeverLeaveTheStationFolder) {
    struct Case {
        const char* name;
        std::string body;
        std::string link;  // the part after the server's address
        std::string station;
    } cases[] = {
        {"slash and colon in the title", "Title1=(a) AC/DC: Live\n", "/a?f=a.pls",
         "AC DC  Live.pls"},
        {"no title keeps the link's name", "[playlist]\nFile1=http://x/\n", "/b?f=plain.pls",
         "plain.pls"},
        {"a path in the link's name", "[playlist]\n", "/d?f=/tmp/abs.pls", "_tmp_abs.pls"},
        {"a title of dots", "Title1=(a) ../..\n", "/e?f=dots.pls", "dots.pls"},
    };
    // Each case needs its own server path: the link up to '?', e.g. "/a" for "/a?f=a.pls". In the
    // cases, "AC/DC: Live" has its slash and colon turned into spaces, giving "AC DC  Live.pls". A
    // title of only dots, or no title at all, falls back to the link's name. A leading slash in
    // the link's name becomes '_'.
    for (const Case& c : cases) {
        std::string path = c.link.substr(0, c.link.find('?'));
        server.answer(path, HttpAnswer::ok(c.body));
        auto result = add(server.url(c.link));
        EXPECT_TRUE(result.ok()) << c.name << ": " << result.message;
        EXPECT_EQ(result.stationName, c.station) << c.name;
        EXPECT_EQ(folder.read("RadioList/" + c.station), c.body) << c.name;
    }
    // rfind with position 0 is a prefix test: each added file must lie under program/RadioList/.
    for (const std::string& file : added())
        EXPECT_EQ(file.rfind("program/RadioList/", 0), 0u) << file;
}

TEST_F(StationDownloadTest, AnExistingStationIsReplacedWholeAndAnOldFileOfTheLinkNameStays) {
    folder.write("RadioList/Smooth Jazz.pls", "old station\n");
    folder.write("RadioList/listen.pls", "a station saved under the link's name\n");
    server.answer("/listen.pls", HttpAnswer::ok(kJazz));
    // The title's file already exists, so the status is Replaced. listen.pls matches the link's
    // name but is left untouched, because the title decides the name.
    auto result = add(server.url("/listen.pls?x=listen.pls"));
    ASSERT_EQ(result.status, StationDownloadStatus::Replaced) << result.message;
    EXPECT_EQ(folder.read("RadioList/Smooth Jazz.pls"), kJazz);
    EXPECT_EQ(folder.read("RadioList/listen.pls"), "a station saved under the link's name\n");
    // Both files count as added because they were written after the fixture took its snapshot.
    EXPECT_EQ(added(), (std::vector<std::string>{"program/RadioList/Smooth Jazz.pls",
                                                 "program/RadioList/listen.pls"}));
}

TEST_F(StationDownloadTest, TextsThatAreNoStationLinkAreRefusedWithoutARequest) {
    struct Case {
        std::string text;
        StationDownloadStatus status;
    } cases[] = {
        {server.url("/x?f=upper.PLS"), StationDownloadStatus::Ignored},
        {server.url("/x.m3u"), StationDownloadStatus::Ignored},
        {"", StationDownloadStatus::Ignored},
        {server.url("/x?f=") + std::string(9000, 'a') + ".pls", StationDownloadStatus::Ignored},
        {server.url("/listen.pls"), StationDownloadStatus::Refused},  // no "=": no name
        {"file:///etc/passwd?f=passwd.pls", StationDownloadStatus::Refused},
        {"ftp://127.0.0.1/x?f=a.pls", StationDownloadStatus::Refused},
        {server.url("/x?f=.pls"), StationDownloadStatus::Refused},
        {server.url("/x?f=.hidden.pls"), StationDownloadStatus::Refused},
        {server.url("/x?f=../../escape.pls"), StationDownloadStatus::Refused},
        {server.url("/x?f=a\nb.pls"), StationDownloadStatus::Refused},
    };
    // Upper-case ".PLS", ".m3u", an empty text and an over-long name are Ignored, that is, not
    // taken as links at all. The rest look like links but are Refused for a missing name, a scheme
    // other than http or https, a dot name, a path that climbs out, or a line break. Each status
    // still carries a message.
    for (const Case& c : cases) {
        auto result = add(c.text);
        EXPECT_EQ(result.status, c.status) << c.text.substr(0, 80);
        EXPECT_FALSE(result.message.empty());
    }
    // Zero requests: every one of these texts is rejected before any network access.
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(added().empty());
}

TEST_F(StationDownloadTest, FailedDownloadsLeaveNoFileAndReplaceNoStation) {
    folder.write("RadioList/big.pls", "kept\n");
    // The snapshot is taken again after big.pls is written, so the kept file is not reported as
    // added.
    before = filesBelow(folder.root());
    // Both /big.pls and /stream.pls send more than 8192 bytes against a 4096-byte limit, so each
    // ends as TooLarge.
    options.maxBytes = 4096;
    server.answer("/big.pls", HttpAnswer::ok("Title1=(a) big\n" + std::string(8192, 'x')));
    server.answer("/stream.pls",
                  HttpAnswer::ok("Title1=(a) big\n" + std::string(8192, 'x'), false));
    // A redirect to a file link is refused just like a typed file link.
    server.answer("/moved.pls", HttpAnswer::withStatus(302, {"Location: file:///etc/passwd"}));
    server.answer("/empty.pls", HttpAnswer::ok(""));
    struct Case {
        std::string link;
        StationDownloadStatus status;
    } cases[] = {
        {"/big.pls?f=big.pls", StationDownloadStatus::TooLarge},
        {"/stream.pls?f=big.pls", StationDownloadStatus::TooLarge},
        {"/missing.pls?f=big.pls", StationDownloadStatus::HttpError},
        {"/moved.pls?f=big.pls", StationDownloadStatus::Refused},
        {"/empty.pls?f=big.pls", StationDownloadStatus::Empty},
    };
    for (const Case& c : cases) {
        auto result = add(server.url(c.link));
        EXPECT_EQ(result.status, c.status) << c.link << ": " << result.message;
        EXPECT_FALSE(result.message.empty());
    }
    // The message for an HTTP error includes the status code.
    EXPECT_NE(add(server.url("/missing.pls?f=big.pls")).message.find("404"), std::string::npos);
    // Every case targets big.pls, yet its earlier content stays: a failed download never replaces
    // a station.
    EXPECT_EQ(folder.read("RadioList/big.pls"), "kept\n");
    EXPECT_TRUE(added().empty());
}

TEST_F(StationDownloadTest, AServerThatNeverAnswersTimesOut) {
    // A 1.5-second timeout against a path the server never answers ends as TimedOut.
    options.timeout = std::chrono::milliseconds(1500);
    server.answer("/silent.pls", HttpAnswer::never());
    auto result = add(server.url("/silent.pls?f=silent.pls"));
    EXPECT_EQ(result.status, StationDownloadStatus::TimedOut) << result.message;
    EXPECT_TRUE(added().empty());
}

TEST_F(StationDownloadTest, ARedirectIsFollowedWithinTheLimit) {
    // /hop.pls redirects once to listen.pls and succeeds. /loop.pls redirects to itself until the
    // redirect limit is reached, which is reported as NetworkError, and no file is written.
    server.answer("/hop.pls",
                  HttpAnswer::withStatus(301, {"Location: " + server.url("/listen.pls")}));
    server.answer("/loop.pls",
                  HttpAnswer::withStatus(302, {"Location: " + server.url("/loop.pls")}));
    server.answer("/listen.pls", HttpAnswer::ok(kJazz));
    EXPECT_EQ(add(server.url("/hop.pls?f=hop.pls")).stationName, "Smooth Jazz.pls");
    auto loop = add(server.url("/loop.pls?f=loop.pls"));
    EXPECT_EQ(loop.status, StationDownloadStatus::NetworkError) << loop.message;
    EXPECT_FALSE(folder.exists("RadioList/loop.pls"));
}

// The job downloads off the caller's thread and reports every text it took.
struct Recorder : StationDownloadObserver {
    // Callbacks arrive on the job's thread while the test calls count() on its own, so every
    // access takes this lock.
    std::mutex mutex;
    std::vector<StationDownloadResult> finished;
    int started = 0;
    void downloadStarted(const std::string&) override {
        std::lock_guard lock(mutex);
        ++started;
    }
    void downloadFinished(const StationDownloadResult& result) override {
        std::lock_guard lock(mutex);
        finished.push_back(result);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return finished.size();
    }
};

TEST_F(StationDownloadTest, TheJobQueuesDropsAndCancelsARunningDownload) {
    server.answer("/listen.pls", HttpAnswer::ok(kJazz));
    server.answer("/silent.pls", HttpAnswer::never());
    Recorder recorder;
    {
        StationDownloadJob job(stations, &recorder, options);
        // Three texts are queued: one that downloads, one that is not a link, and one whose server
        // never answers.
        job.add(server.url("/listen.pls?f=listen.pls"));
        job.add("not a link");
        job.add(server.url("/silent.pls?f=silent.pls"));
        // Two results mean listen.pls has finished and "not a link" has been reported.
        ASSERT_TRUE(
            testing::waitUntil([&] { return recorder.count() == 2; }, std::chrono::seconds(60)));
        // Two requests mean the silent download is in flight, so the cancel hits a running request
        // rather than a queued one.
        ASSERT_TRUE(
            testing::waitUntil([&] { return server.requests() == 2; }, std::chrono::seconds(60)));
        job.cancel();
        ASSERT_TRUE(
            testing::waitUntil([&] { return recorder.count() == 3; }, std::chrono::seconds(60)));
        EXPECT_EQ(job.pending(), 0u);
    }
    // Results come in the order the texts were added. started is 2 because the ignored text is
    // reported as finished without a start.
    EXPECT_EQ(recorder.finished[0].status, StationDownloadStatus::Added);
    EXPECT_EQ(recorder.finished[1].status, StationDownloadStatus::Ignored);
    EXPECT_EQ(recorder.finished[2].status, StationDownloadStatus::Cancelled);
    EXPECT_EQ(recorder.started, 2);
    EXPECT_EQ(added(), std::vector<std::string>{"program/RadioList/Smooth Jazz.pls"});
}

}  // namespace
}  // namespace velloran::shell
