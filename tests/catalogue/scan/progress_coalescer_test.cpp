/*
 * Drives a ProgressCoalescer with a clock the test moves by hand. Count updates reach the observer
 * at once the first time, and after that only once enough time has passed or just before a status
 * text, while every per-file call passes straight through.
 */
#include "catalogue/scan/progress_coalescer.h"

#include <gtest/gtest.h>

#include <vector>

namespace velloran::catalogue::scan {
namespace {

using namespace std::chrono_literals;

struct Recorder : ScanObserver {
    void scanProgress(const ScanProgress& p) override { seen.push_back(p); }
    void fileCatalogued(FileKind, const std::string&) override { ++raw; }
    void setStatusText(const std::string& text) override { texts.push_back(text); }
    std::vector<ScanProgress> seen;
    std::vector<std::string> texts;
    int raw = 0;
};

TEST(ProgressCoalescer, HandsOnTheCountsAtMostOncePerIntervalAndTheLastOnesAtTheEnd) {
    // The coalescer reads the time only through this lambda, so t alone decides when an update is
    // due.
    auto t = std::chrono::steady_clock::time_point{} + 1s;
    Recorder out;
    ProgressCoalescer c(&out, [&] { return t; });

    c.folderEntered("/m/");  // the first change goes on at once
    ASSERT_EQ(out.seen.size(), 1u);
    for (int i = 0; i < 1000; ++i) {
        c.showScanningPath("/m/f" + std::to_string(i) + ".mp3");
        c.fileCatalogued(i % 2 ? FileKind::Video : FileKind::AudioTagged, "");
        t += 10us;  // 10 ms for the thousand
    }
    EXPECT_EQ(out.seen.size(), 1u);
    EXPECT_EQ(out.raw, 1000);  // the per-file calls still pass through
    // After 10 ms nothing had been handed on; at 55 ms the next file brings one update that holds
    // every total so far and the last path seen.
    t += 45ms;
    c.fileCatalogued(FileKind::Picture, "/m/p.jpg");
    ASSERT_EQ(out.seen.size(), 2u);
    EXPECT_EQ(out.seen[1].files, 1001);
    EXPECT_EQ(out.seen[1].audio, 500);
    EXPECT_EQ(out.seen[1].video, 500);
    EXPECT_EQ(out.seen[1].pictures, 1);
    EXPECT_EQ(out.seen[1].folders, 1);
    EXPECT_EQ(out.seen[1].path, "/m/f999.mp3");
    EXPECT_EQ(out.seen[1].folder, "/m/");

    // A status change brings the counts up to date first.
    c.folderEntered("/m/sub/");
    EXPECT_EQ(out.seen.size(), 2u);
    // The pending folder count is handed on before the text itself.
    c.setStatusText("Updating DATABASE");
    ASSERT_EQ(out.seen.size(), 3u);
    EXPECT_EQ(out.seen[2].folders, 2);
    EXPECT_EQ(out.texts, std::vector<std::string>{"Updating DATABASE"});
    // jobFinished hands the counts on only when they have changed since the last update.
    c.jobFinished();  // nothing new: nothing handed on
    EXPECT_EQ(out.seen.size(), 3u);
}

}  // namespace
}  // namespace velloran::catalogue::scan
