// Real file-system bursts (cp, mv, rm of whole trees, files written slowly)
// against a real watcher: afterwards the published catalogue holds exactly
// the rows a scan of the shared folder writes. Each is repeated, since a lost
// file depends on how the copy and the watcher's reading interleave.
#include "catalogue/watch/watch_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace velloran::catalogue::scantest {
namespace {

class WatcherBurstTest : public WatcherTest {
  protected:
    // A tree of `depth` levels of `breadth` folders, each holding pictures,
    // sounds, tagged MP3s, a playlist, a video, a file that is not media, a
    // hidden file and (at the top) a hidden folder.
    void makeTree(const std::string& dir, int depth, int breadth, const std::string& tag = "t") {
        static const char* kinds[] = {".jpg", ".png", ".wav", ".mp3", ".avi", ".m3u", ".txt"};
        for (int i = 0; i < 7; ++i) {
            std::string name = dir + "/" + tag + std::to_string(i) + kinds[i];
            writeBytes(name, i == 3 ? mp3File(tag + " song " + std::to_string(depth)) : "x");
        }
        writeBytes(dir + "/.hidden.jpg", "x");
        if (depth == 3) writeBytes(dir + "/.cache/inside.jpg", "x");
        if (depth <= 0) return;
        for (int b = 0; b < breadth; ++b)
            makeTree(dir + "/Disc " + std::to_string(b), depth - 1, breadth, tag);
    }
    static void run(const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string quoted(const std::string& path) { return "'" + path + "'"; }
};

TEST_F(WatcherBurstTest, CopiedTreesAreCataloguedWhole) {
    std::string source = root_ + "/source";
    makeTree(source, 3, 3);  // 40 folders, 280 catalogued files
    share();
    for (int round = 0; round < 4; ++round) {
        std::string target = media("copy" + std::to_string(round));
        run("cp -r " + quoted(source) + " " + quoted(target));
        ASSERT_TRUE(publishedEqualsScan("cp -r, round " + std::to_string(round)));
    }
    // Several copies at once.
    std::string command;
    for (int i = 0; i < 6; ++i)
        command +=
            "cp -r " + quoted(source) + " " + quoted(media("par" + std::to_string(i))) + " & ";
    run("sh -c " + quoted(command + "wait"));
    EXPECT_TRUE(publishedEqualsScan("six copies in parallel"));
}

TEST_F(WatcherBurstTest, MovedAndRemovedTreesLeaveNoStaleRows) {
    std::string staging = root_ + "/staging";
    for (int i = 0; i < 3; ++i) makeTree(staging + "/in" + std::to_string(i), 2, 3);
    makeTree(media("big"), 2, 8, "b");  // 73 folders, 511 catalogued files
    share();
    for (int round = 0; round < 3; ++round) {
        std::string r = std::to_string(round);
        run("mv " + quoted(staging + "/in" + r) + " " + quoted(media("in" + r)));
        ASSERT_TRUE(publishedEqualsScan("mv in, round " + r));
        run("mv " + quoted(media("in" + r)) + " " + quoted(media("big/Disc 0/moved" + r)));
        ASSERT_TRUE(publishedEqualsScan("mv within, round " + r));
        run("mv " + quoted(media("big/Disc 0/moved" + r)) + " " + quoted(staging + "/out" + r));
        ASSERT_TRUE(publishedEqualsScan("mv out, round " + r));
    }
    run("rm -rf " + quoted(media("big")));
    EXPECT_TRUE(publishedEqualsScan("rm -rf"));
    EXPECT_EQ(published("select count(*) from subfolder"), 0);
}

TEST_F(WatcherBurstTest, FilesWrittenSlowlyAreReadWhole) {
    share();
    std::string song = mp3File("Slowly Written", "Patient", "Album", "Blues");
    for (int round = 0; round < 3; ++round) {
        std::string name = media("slow/s" + std::to_string(round) + ".mp3");
        fs::create_directories(media("slow"));
        std::ofstream out(name, std::ios::binary);
        for (size_t at = 0; at < song.size(); at += 64) {
            out.write(song.data() + at,
                      static_cast<std::streamsize>(std::min<size_t>(64, song.size() - at)));
            out.flush();
            std::this_thread::sleep_for(5ms);
        }
        out.close();
        ASSERT_TRUE(publishedEqualsScan("a file written slowly, round " + std::to_string(round)));
    }
    EXPECT_EQ(published("select count(*) from audio where Title='slowly written'"), 3);
}

TEST_F(WatcherBurstTest, StopDuringABacklogEndsAtOnceAndTheNextStartCatchesUp) {
    std::string folder = media("backlog");
    fs::create_directories(folder);
    share();
    // 10,000 changes: 5,000 files, each created and closed; the stop comes
    // while the watcher works through them.
    for (int i = 0; i < 5000; ++i) writeBytes(folder + "/p" + std::to_string(i) + ".png", "png");
    ASSERT_TRUE(eventually([&] { return watcher_->changesApplied() > 0; }));
    auto start = std::chrono::steady_clock::now();
    watcher_->stop();
    double stopped =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(stopped, 1.0);
    EXPECT_FALSE(watcher_->running());
    // What was applied is published and consistent; the rest waits for the
    // next start, which reads it first.
    watcher_->start();
    EXPECT_TRUE(publishedEqualsScan("after a stop during a backlog"));
    EXPECT_FALSE(fs::exists(watch::FolderWatcher::kPendingFile));
}

}  // namespace
}  // namespace velloran::catalogue::scantest
