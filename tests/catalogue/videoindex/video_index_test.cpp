/*
 * Tests the video index in two layers. The first is the pure naming rules: which extensions are
 * indexed, how an index path is built from a video path, which indexer kind a codec and extension
 * select, and the command line. The second is whole passes over catalogued videos. VideoIndexTest
 * fills the media folder, catalogues it with an Add job, writes a shell script as the indexer, and
 * then runs runVideoIndexPass or a VideoIndexController. The tests check the result counters and
 * what the script wrote. noStop_ is never set, so every pass runs to its end.
 */
#include "catalogue/db/statements.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scan_fixture.h"
#include "catalogue/videoindex/index_naming.h"
#include "catalogue/videoindex/video_index.h"
#include "common/generated_media.h"

#include <chrono>

namespace velloran::catalogue::scantest {
namespace {

using videoindex::VideoIndexController;
using videoindex::VideoIndexOptions;

TEST(VideoIndexNaming, IndexedExtensionsPathsAndKinds) {
    // Extension matching ignores case (.MPEG, .Vob), and .mpeg2 and .dat count as indexed too.
    for (const char* p : {"/m/a.mpg", "/m/a.MPEG", "/m/a.mpeg2", "/m/a.dat", "/m/a.Vob"}) {
        EXPECT_TRUE(videoindex::isIndexedVideo(p)) << p;
    }
    // Only the last extension counts: a.mpg.txt is not indexed, nor is a bare name "mpg" or the
    // MPEG-like .m2v.
    for (const char* p : {"/m/a.mp4", "/m/a.avi", "/m/a.m2v", "/m/mpg", "/m/a.mpg.txt"}) {
        EXPECT_FALSE(videoindex::isIndexedVideo(p)) << p;
    }
    // Each slash of the video path becomes an underscore and ".idx.003" is appended inside the
    // index folder: "/Movies/a.mpg" gives "_Movies_a.mpg.idx.003".
    EXPECT_EQ(videoindex::indexFilePath("/sys/VararAderavDump/videoi", "/Movies/a.mpg"),
              "/sys/VararAderavDump/videoi/_Movies_a.mpg.idx.003");
    // Colons are dropped rather than replaced: "/D:/Movies/a:b.mpg" gives
    // "_D_Movies_ab.mpg.idx.003".
    EXPECT_EQ(videoindex::indexFilePath("/x", "/D:/Movies/a:b.mpg"), "/x/_D_Movies_ab.mpg.idx.003");
    struct Case {
        const char* codec;
        const char* path;
        const char* kind;
    } cases[] = {
        {"Mpeg-2 TS", "/a.mpg", "M2T"}, {"Mpeg-2 PS", "/a.mpg", "M2P"},
        {"Mpeg-2 PS", "/a.VOB", "VOB"}, {"Mpeg-2 TS", "/a.vob", "M2T"},
        {"Mpeg-1", "/a.vob", "M1S"},    {"", "/a.dat", "M1S"},
    };
    // A TS codec gives M2T even for a .vob file. A PS codec gives VOB only with a .vob extension,
    // in any case. Mpeg-1 or an empty codec gives M1S.
    for (const auto& c : cases) {
        EXPECT_EQ(videoindex::indexerKind(c.codec, c.path), c.kind) << c.codec << " " << c.path;
    }
    // Only the two path arguments are double-quoted, so a space in a path stays inside one
    // argument.
    EXPECT_EQ(videoindex::indexerCommandLine("videoi", "M2P", "/m/a b.mpg", "/i/x.idx.003"),
              "videoi M2P \"/m/a b.mpg\" \"/i/x.idx.003\"");
}

class VideoIndexTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // The index folder is read after the base SetUp has made the program folder.
        index_ = app::VideoIndexFolder();
    }
    // A stand-in indexer: a shell script with this body ($1 kind, $2 video,
    // $3 index).
    std::string indexer(const std::string& body) {
        // The script is written beside the program folder, not among the media, and owner_all
        // makes it executable.
        std::string path = root_ + "/videoi";
        writeBytes(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    void catalogue() {
        scan::SharedFolderList list;
        // Only a shared folder list is given, with no watcher. runAdd must succeed so the pass has
        // video rows to list.
        scan::ScanJobs jobs({&list, nullptr, nullptr, nullptr, {}, {}});
        ASSERT_TRUE(jobs.runAdd(media(), "Media"));
    }
    std::string indexOf(const std::string& relative) {
        // Built with the same naming rule the pass uses, so the test reads exactly the file the
        // indexer was given.
        return videoindex::indexFilePath(index_, media(relative));
    }
    std::string index_;
    std::atomic<bool> noStop_{false};
};

TEST_F(VideoIndexTest, PassRunsTheIndexerOncePerMpegVideo) {
    fs::copy_file(velloran::testmedia::generatedMedia("clip-mpeg2.mpg"), media("a.mpg"));
    fs::copy_file(velloran::testmedia::generatedMedia("clip.vob"), media("b.VOB"));
    // Transport streams of some megabytes, whose audio packets hold what an
    // audio reader takes for a stream of its own.
    fs::copy_file(velloran::testmedia::generatedMedia("mpeg2-ac3.ts"), media("t.mpg"));
    fs::copy_file(velloran::testmedia::generatedMedia("mpeg2-mp2.m2ts"), media("u.mpeg"));
    put("c.avi");
    put("done.mpeg");
    catalogue();
    // A non-empty index already in place makes done.mpeg count as alreadyIndexed and keep its
    // content.
    writeBytes(indexOf("done.mpeg"), "old index");
    {
        // A video row for a file that does not exist, written straight into the working catalogue.
        // The scope closes the database before the pass runs.
        db::SqliteDb w;
        ASSERT_EQ(w.open(db::kWorkingCatalogue), 0);
        db::VideoRow gone;
        gone.title = "gone.mpg";
        gone.filename = media("gone.mpg");
        db::insertVideoRow(w, gone);
    }
    VideoIndexOptions options;
    // The script writes its first argument, the kind, into the index path, so each index records
    // the kind that was chosen.
    options.program = indexer("echo \"$1\" > \"$3\"");
    auto r = videoindex::runVideoIndexPass(options, noStop_);
    // 7 listed = 4 indexed (a, b, t, u) + 1 already indexed (done) + 1 unreadable (gone) + c.avi,
    // which is listed but not an indexed extension.
    EXPECT_EQ(r.listed, 7);
    EXPECT_EQ(r.indexed, 4);
    EXPECT_EQ(r.alreadyIndexed, 1);
    EXPECT_EQ(r.unreadable, 1);
    EXPECT_EQ(readBytes(indexOf("a.mpg")), "M2P\n");
    EXPECT_EQ(readBytes(indexOf("b.VOB")), "VOB\n");
    // The transport streams get M2T even though their extensions are .mpg and .mpeg.
    EXPECT_EQ(readBytes(indexOf("t.mpg")), "M2T\n");
    EXPECT_EQ(readBytes(indexOf("u.mpeg")), "M2T\n");
    EXPECT_EQ(readBytes(indexOf("done.mpeg")), "old index");
    EXPECT_FALSE(fs::exists(indexOf("c.avi")));
}

TEST_F(VideoIndexTest, EmptyIndexIsDeletedAndAMissingIndexerIsSkipped) {
    put("a.mpg");
    put("b.dat");
    catalogue();
    VideoIndexOptions options;
    // ": >" leaves an empty index for both a.mpg and b.dat, and each empty index is counted and
    // removed.
    options.program = indexer(": > \"$3\"");
    auto r = videoindex::runVideoIndexPass(options, noStop_);
    EXPECT_EQ(r.emptyIndex, 2);
    EXPECT_FALSE(fs::exists(indexOf("a.mpg")));

    // With no program at that path, both videos count as notStarted, and the time bound shows a
    // failed start is not waited on.
    options.program = root_ + "/no-such-indexer";
    auto start = std::chrono::steady_clock::now();
    r = videoindex::runVideoIndexPass(options, noStop_);
    EXPECT_EQ(r.notStarted, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(VideoIndexTest, RequestsDuringAPassCauseOneMorePass) {
    put("a.mpg");
    catalogue();
    VideoIndexOptions options;
    // Each run waits until the test lets it go, then leaves an empty index
    // (deleted, so the next pass runs the indexer again).
    std::string go = root_ + "/go";
    std::string runs = root_ + "/runs";
    // Every run appends "run" to the runs file and then blocks until the go file exists, which
    // holds the first pass open while the test sends a second request.
    options.program = indexer("echo run >> '" + runs + "'\nwhile [ ! -e '" + go +
                              "' ]; do sleep 0.02; done\n: > \"$3\"");
    VideoIndexController controller(options);
    // start() without a pending request does not begin a pass.
    controller.start();  // no request: nothing happens
    EXPECT_FALSE(controller.running());
    controller.request();
    controller.start();
    EXPECT_TRUE(controller.running());
    controller.request();  // during the pass
    controller.start();    // does nothing while it runs
    // Releasing the script lets the held request become a second pass. Because the empty index was
    // removed, that pass runs the indexer again, giving two "run" lines.
    writeBytes(go, "");
    ASSERT_TRUE(controller.waitIdle(std::chrono::seconds(20)));
    EXPECT_EQ(controller.passesRun(), 2);
    EXPECT_EQ(controller.pendingRequests(), 0);
    EXPECT_EQ(readBytes(runs), "run\nrun\n");
}

}  // namespace
}  // namespace velloran::catalogue::scantest
