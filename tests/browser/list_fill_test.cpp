/*
 * Drives ListFill through a real MediaTreeModel over an in-memory tree. Selecting a tree item
 * calls OnSelectionChanged, which fills a recording sink from the catalogue that the BrowserTest
 * fixture builds with put and share. Tests reach items by their texts with open, expanding those
 * whose children are not yet shown. They wait for the background fills before reading the sink's
 * columns, rows and fill events. CountingSink adds a count of column switches and an adjustable
 * delay per column title, so a slow fill can be caught partway through.
 */
#include "browser/list_fill.h"

#include "app/process_flags.h"
#include "browser/media_tree.h"
#include "browser/memory_row_sink.h"
#include "browser/memory_tree.h"
#include "catalogue/db/catalogue_files.h"
#include "media/extract.h"
#include "platform/named_mutex.h"
#include "support/browser_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velloran::browser {
namespace {

using testing::BrowserTest;
using testing::englishTexts;
using testing::generatedFile;
using testing::mp3File;
using Lines = std::vector<std::string>;
using Rows = std::vector<Lines>;

// Counts each deleteAllColumns call, which the tests read as the number of column-set switches,
// and otherwise behaves as MemoryRowSink.
class CountingSink : public MemoryRowSink {
  public:
    void deleteAllColumns() override {
        ++columnSwitches;
        MemoryRowSink::deleteAllColumns();
    }
    // The fill reads each cell's column title on its own thread: a delay here
    // slows the fill down cell by cell, outside every lock.
    std::string columnTitle(int column) const override {
        // The delay is atomic because the test thread sets it while fill threads read it; zero
        // means no sleep.
        if (int delay = titleDelayMicros.load())
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        return MemoryRowSink::columnTitle(column);
    }
    std::atomic<int> columnSwitches{0};
    std::atomic<int> titleDelayMicros{0};
};

// Polls `done` until it holds or two seconds pass.
bool eventually(const std::function<bool()>& done) {
    // A steady clock keeps a change of wall time from stretching or cutting the two-second limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ListFillTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Every selected item is forwarded with the model to ListFill, so tree_.select is what
        // starts a fill.
        tree_.setSelectionHandler(
            [this](TreeItem item) { fill_->OnSelectionChanged(*model_, item); });
    }
    void TearDown() override {
        fill_.reset();  // waits for the fill threads while the folder still exists
        // ExitRequested is process-wide, so a test that sets it must not leave it set for the next
        // test.
        app::ExitRequested.store(0);
        BrowserTest::TearDown();
    }
    // The item at a path of texts, as a user would reach it: items on the way
    // are expanded (which selects them) when they do not show their children.
    TreeItem open(const std::vector<std::string>& path) {
        // kNoItem as the parent makes the first findChild search the roots.
        TreeItem item = kNoItem;
        for (const std::string& text : path) {
            item = tree_.findChild(item, text);
            EXPECT_NE(item, kNoItem) << text;
            if (item == kNoItem) return kNoItem;
            const auto children = tree_.children(item);
            // An item with no children, or whose first child has empty text, counts as not yet
            // expanded, and OnItemExpanding fills it so the next step can find its child.
            if (children.empty() || tree_.text(children[0]).empty()) {
                model_->OnItemExpanding(item, true);
            }
        }
        // Expanding can start fills; waiting here keeps their rows from landing in what a later
        // select reads.
        fill_->waitForFills();
        return item;
    }
    // Selects the item and waits for its fill.
    Rows select(TreeItem item) {
        tree_.select(item);
        fill_->waitForFills();
        return sink_.rows();
    }
    Rows selectPath(const std::vector<std::string>& path) { return select(open(path)); }
    // A row's cells by column title.
    std::string cell(const Lines& row, const std::string& title) const {
        // The columns are read on each call because a change of kind replaces the column set.
        const Lines columns = sink_.columns();
        for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
            if (columns[i] == title) return row[i];
        }
        // A missing title gives a marker that no expected value matches, so the assertion fails
        // with the title in its message.
        return "<no column " + title + ">";
    }

    MemoryTree tree_;
    CountingSink sink_;
    // Members are initialised in declaration order, so tree_ and sink_ exist before the model and
    // the fill take references to them; BuildRoots creates the top items the tests open by name,
    // such as Music, Movie and Photo.
    std::unique_ptr<MediaTreeModel> model_ = [this] {
        auto m = std::make_unique<MediaTreeModel>(
            tree_, MediaTreeOptions{englishTexts(), std::string("TAVRO"), std::string()});
        m->BuildRoots();
        return m;
    }();
    std::unique_ptr<ListFill> fill_ =
        std::make_unique<ListFill>(sink_, ListFillOptions{englishTexts(), std::string()});
};

TEST_F(ListFillTest, UntaggedTrackShowsItsNameAndPlaceholders) {
    put("Songs/plain.mp3", mp3File());
    share("Songs", "Songs");
    // A track without tags still gives a row: genre, artist and album fall back to Others, other
    // unknown fields to <N/A>, and the bitrate comes from the file itself.
    const Rows rows = selectPath({"Music", "Folders", "Songs"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sink_.columns(), (Lines{"Title", "Genre", "Artist", "Album", "Bitrate", "Owner",
                                      "Year", "Playlist", "Comments", "File Name"}));
    EXPECT_EQ(rows[0], (Lines{"plain.mp3", "Others", "Others", "Others", "128", "<N/A>", "<N/A>",
                              "<N/A>", "<N/A>", media("Songs/plain.mp3")}));
}

TEST_F(ListFillTest, YearColumnShowsTheTaggedYear) {
    put("Songs/a.mp3", mp3File("Alpha", "Ann", "First", "Jazz", "1999"));
    put("Songs/b.mp3", mp3File("Beta", "Ann", "First", "Jazz"));
    share("Songs", "Songs");
    const Rows rows = selectPath({"Music", "Folders", "Songs"});
    ASSERT_EQ(rows.size(), 2u);
    // The row without a year must not keep the year of the row before it.
    EXPECT_EQ(cell(rows[0], "Year"), "1999");
    EXPECT_EQ(cell(rows[1], "Year"), "<N/A>");
}

TEST_F(ListFillTest, AGroupListsItsTracksWhateverTheLetterCase) {
    put("Songs/tagged.mp3", mp3File("Tagged", "Ann", "First", ""));  // no genre: "others"
    put("Songs/plain.mp3", mp3File());
    put("Songs/named.wav", "RIFF");  // "Others" from the name
    share("Songs", "Songs");
    TreeItem genres = open({"Music", "Genres"});
    TreeItem others = tree_.findChild(genres, "Others");
    ASSERT_NE(others, kNoItem);
    // Groups merge regardless of case: Genres holds one Others item and no lower-case twin, and
    // that item gathers the genre-less tagged track, the plain one and the .wav file.
    EXPECT_EQ(tree_.findChild(genres, "others"), kNoItem);
    EXPECT_EQ(select(others).size(), 3u);
    // Artist and genre items carry lower-case texts, such as ann here and jazz later, while the
    // Others group keeps its capital.
    EXPECT_EQ(selectPath({"Music", "Artists", "ann"}).size(), 1u);
}

TEST_F(ListFillTest, ColumnsSwitchOnlyWhenTheKindChanges) {
    put("Films/clip.avi", generatedFile("clip.avi"));
    put("Songs/a.mp3", mp3File("Alpha", "Ann", "First", "Jazz"));
    share("Films", "Films");
    share("Songs", "Songs");

    EXPECT_EQ(selectPath({"Movie", "All Videos"}).size(), 1u);
    EXPECT_EQ(sink_.columns(), (Lines{"Title", "Duration", "Subtitle", "Bitrate", "Resolution",
                                      "Owner", "Comments", "File Name"}));
    // The baseline is taken after the Movie fill, so only the switch to Music's ten columns is
    // counted.
    const int switches = sink_.columnSwitches;
    const Rows tracks = selectPath({"Music", "All Tracks"});
    EXPECT_EQ(sink_.columns().size(), 10u);
    EXPECT_EQ(sink_.columnSwitches, switches + 1);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(cell(tracks[0], "Title"), "Alpha");
    EXPECT_EQ(cell(tracks[0], "Genre"), "Jazz");

    // Another Music item keeps the columns.
    EXPECT_EQ(selectPath({"Music", "Genres", "jazz"}).size(), 1u);
    // Staying within the Music kind must not rebuild the columns, so the count stays one above the
    // baseline.
    EXPECT_EQ(sink_.columnSwitches, switches + 1);
}

TEST_F(ListFillTest, RootAndContainersEmptyTheList) {
    put("Songs/a.mp3", mp3File("Alpha", "Ann", "First", "Jazz"));
    share("Songs", "Songs");
    ASSERT_EQ(selectPath({"Music", "All Tracks"}).size(), 1u);
    // A root clears at once and starts no fill.
    tree_.select(tree_.findChild(kNoItem, "Music"));
    EXPECT_TRUE(sink_.rows().empty());
    ASSERT_EQ(selectPath({"Music", "All Tracks"}).size(), 1u);
    // Each container is selected right after a full list, so an empty result shows that the
    // container cleared the list and not that nothing was ever filled.
    for (const char* container : {"Folders", "Genres", "Artists", "Albums", "Playlists"}) {
        EXPECT_TRUE(select(tree_.findChild(tree_.findChild(kNoItem, "Music"), container)).empty())
            << container;
        ASSERT_EQ(selectPath({"Music", "All Tracks"}).size(), 1u);
    }
}

TEST_F(ListFillTest, NewSelectionStopsTheRunningFill) {
    // 120 Pop tracks, slowed by the title delay below, make the All Tracks fill slow enough to be
    // interrupted after its first rows.
    for (int i = 0; i < 120; ++i) {
        put("Songs/t" + std::to_string(1000 + i) + ".mp3",
            mp3File("t" + std::to_string(1000 + i), "", "", "Pop"));
    }
    put("Songs/zz.mp3", mp3File("zz", "", "", "Jazz"));
    share("Songs", "Songs");
    TreeItem all = open({"Music", "All Tracks"});
    TreeItem jazz = open({"Music", "Genres", "jazz"});
    ASSERT_NE(jazz, kNoItem);

    std::atomic<int> cells{0};
    sink_.setCellObserver([&](int, int) { ++cells; });
    // 1000 microseconds per cell, and each music row has ten cells, so each row takes at least 10
    // ms.
    sink_.titleDelayMicros = 1000;
    const size_t mark = sink_.fillEvents().size();
    tree_.select(all);
    ASSERT_TRUE(eventually([&] { return sink_.rows().size() >= 2; }));
    tree_.select(jazz);
    // cells is sampled right after the new selection; a difference of exactly 10 is one ten-column
    // row, so the cancelled fill wrote no further cell.
    const int before = cells;
    fill_->waitForFills();
    // The cancelled fill wrote nothing more; the new one wrote one row.
    EXPECT_EQ(cells - before, 10);
    const Rows rows = sink_.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cell(rows[0], "Title"), "zz");
    // Each fill told the list when it started and how it ended.
    const Lines allEvents = sink_.fillEvents();
    // Events before mark belong to earlier fills started by open and are ignored.
    const Lines events(allEvents.begin() + mark, allEvents.end());
    // Expected: the slow fill starts and ends once as cancelled, then the jazz fill starts,
    // reports one row and finishes with one.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events.front(), "started");
    EXPECT_EQ(events[events.size() - 3], "started");
    EXPECT_EQ(events[events.size() - 2], "progress 1");
    EXPECT_EQ(events.back(), "finished 1");
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("cancelled ", 0) == 0; }),
              1);
}

TEST_F(ListFillTest, RowsArriveWholeInBatches) {
    // 600 tracks need several batches; names t1000 to t1599 keep the title order equal to the loop
    // order.
    constexpr int kTracks = 600;
    for (int i = 0; i < kTracks; ++i) {
        const std::string name = "t" + std::to_string(1000 + i);
        put("Songs/" + name + ".mp3", mp3File(name, "Ann", "", "Pop"));
    }
    share("Songs", "Songs");
    const size_t mark = sink_.fillEvents().size();
    const int batchesBefore = sink_.batches();
    std::atomic<int> cells{0};
    sink_.setCellObserver([&](int, int) { ++cells; });
    const Rows rows = selectPath({"Music", "All Tracks"});
    ASSERT_EQ(rows.size(), size_t(kTracks));
    EXPECT_EQ(cells, kTracks * 10);
    for (int i = 0; i < kTracks; ++i) {
        ASSERT_EQ(cell(rows[i], "Title"), "t" + std::to_string(1000 + i));
        ASSERT_EQ(cell(rows[i], "Artist"), "Ann");
    }
    // Far fewer deliveries than rows, and the count reported after each.
    const int batches = sink_.batches() - batchesBefore;
    EXPECT_GE(batches, 3);  // the first row alone, then at most 256 at a time
    EXPECT_LT(batches, kTracks / 4);
    const Lines allEvents = sink_.fillEvents();
    const Lines events(allEvents.begin() + mark, allEvents.end());
    // Each batch adds one progress event, and started and finished add two more; if the batches
    // were 1, 256, 256 and 87 rows, there would be 4 + 2 = 6 events.
    ASSERT_EQ(events.size(), size_t(batches) + 2);
    EXPECT_EQ(events.front(), "started");
    EXPECT_EQ(events[1], "progress 1");
    EXPECT_EQ(events[events.size() - 2], "progress " + std::to_string(kTracks));
    EXPECT_EQ(events.back(), "finished " + std::to_string(kTracks));
}

TEST_F(ListFillTest, PlaylistRowsInFileOrder) {
    put("Songs/one.mp3", mp3File("One", "Ann", "First", "Jazz"));
    // The playlist holds a local file, a stream URL and a file that does not exist, and each
    // becomes a row in file order.
    put("Songs/party.m3u",
        "#EXTM3U\n#EXTINF:1,One\none.mp3\n#EXTINF:-1,Radio\nhttp://radio.example/live\n"
        "gone.mp3\n");
    put("Songs/LOUD.M3U", "one.mp3\n");
    share("Songs", "Songs");
    const Rows rows = selectPath({"Music", "Playlists", "party.m3u"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cell(rows[0], "Title"), "One");
    EXPECT_EQ(cell(rows[0], "File Name"), media("Songs/one.mp3"));
    // A stream takes its title from the playlist's name.
    EXPECT_EQ(cell(rows[1], "Title"), "party");
    EXPECT_EQ(cell(rows[1], "Artist"), "Others");
    EXPECT_EQ(cell(rows[1], "File Name"), "http://radio.example/live");
    // A missing file still has its row, with nothing of the rows before it.
    EXPECT_EQ(cell(rows[2], "File Name"), media("Songs/gone.mp3"));
    EXPECT_NE(cell(rows[2], "Title"), "One");
    EXPECT_EQ(cell(rows[2], "Artist"), "Others");

    // The upper-case LOUD.M3U still appears as a playlist item, but its fill gives no rows.
    EXPECT_TRUE(selectPath({"Music", "Playlists", "LOUD.M3U"}).empty());
    // Playlists are no tracks.
    EXPECT_EQ(selectPath({"Music", "All Tracks"}).size(), 1u);
}

TEST_F(ListFillTest, PlaylistEntriesOutsideTheSharesAreMarkedAndNeverRead) {
    put("Songs/one.mp3", mp3File("One", "Ann", "First", "Jazz"));
    put("Songs/Artist/Album/01.mp3", mp3File("Deep", "Ann", "First", "Jazz"));
    put("Private/secret.mp3", mp3File("Secret", "Bob", "Hidden", "Rock"));
    // The entries are a nested relative path, a ./ path, an absolute system path, a climb far
    // above the root and a sibling folder outside the share; only the first two lie inside Songs.
    put("Songs/mix.m3u",
        "Artist/Album/01.mp3\n./one.mp3\n/etc/shadow\n../../../../../../../../etc/passwd\n"
        "../Private/secret.mp3\n");
    share("Songs", "Songs");
    const Rows rows = selectPath({"Music", "Playlists", "mix.m3u"});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(cell(rows[0], "Title"), "Deep");
    EXPECT_EQ(cell(rows[0], "File Name"), media("Songs/Artist/Album/01.mp3"));
    EXPECT_EQ(cell(rows[1], "Title"), "One");
    EXPECT_EQ(cell(rows[2], "File Name"), "/etc/shadow");
    // Climbing past / stops at the file system root, so the long ../ chain resolves to
    // /etc/passwd.
    EXPECT_EQ(cell(rows[3], "File Name"), "/etc/passwd");
    EXPECT_EQ(cell(rows[4], "File Name"), media("Private/secret.mp3"));
    // Entries outside the share keep their resolved path but carry kEntryNotServed and Others,
    // which shows their tags were not read; the sibling's title falls back to its file name.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(cell(rows[i], "Comments"), kEntryNotServed) << i;
        EXPECT_EQ(cell(rows[i], "Artist"), "Others") << i;  // never read
    }
    EXPECT_EQ(cell(rows[4], "Title"), "secret.mp3");
    EXPECT_EQ(cell(rows[0], "Comments"), "<N/A>");
}

TEST_F(ListFillTest, PlaylistsAloneListNoTracks) {
    put("lists/party.m3u", "a.mp3\n");
    put("lists/mix.pls", "[playlist]\nFile1=a.mp3\n");
    share("lists", "lists");
    // A share that holds only playlists lists no tracks, yet the .pls still gives its one row.
    EXPECT_TRUE(selectPath({"Music", "All Tracks"}).empty());
    EXPECT_EQ(selectPath({"Music", "Playlists", "mix.pls"}).size(), 1u);
    // The playlists' own group lists no track either.
    TreeItem genres = open({"Music", "Genres"});
    ASSERT_EQ(tree_.children(genres).size(), 1u);
    EXPECT_TRUE(select(tree_.children(genres)[0]).empty());
}

TEST_F(ListFillTest, VideoRowsShowTheirSubtitles) {
    put("Films/film.avi", generatedFile("clip.avi"));
    // put without content creates empty side files; film.srt and film.lrc share film.avi's stem
    // and are expected to show as SRT LRC on its row only.
    put("Films/film.srt");
    put("Films/film.lrc");
    put("Films/other.avi", generatedFile("clip.avi"));
    // deeper/skip.avi lies in a subfolder and is left out of this folder's list.
    put("Films/deeper/skip.avi", generatedFile("clip.avi"));
    share("Films", "Films");
    const Rows rows = selectPath({"Movie", "Folders", "Films"});
    // Only the folder's own videos, in title order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cell(rows[0], "Title"), "film.avi");
    EXPECT_EQ(cell(rows[0], "Subtitle"), "SRT LRC");
    EXPECT_EQ(cell(rows[1], "Subtitle"), "<N/A>");
    // The cells carry what the video reader makes of each file.
    media::MediaFileInfo info;
    // The cells are compared with what ExtractVideoInfo gives for the same file, so the test does
    // not depend on the generated clip's exact values.
    media::ExtractVideoInfo(&info, media("Films/other.avi"), ".avi");
    EXPECT_EQ(cell(rows[1], "Resolution"), info.video.getResolution());
    EXPECT_EQ(cell(rows[1], "Duration"), info.video.getDuration());
    EXPECT_EQ(cell(rows[0], "Owner"), "<N/A>");
    EXPECT_EQ(cell(rows[0], "File Name"), media("Films/film.avi"));
}

TEST_F(ListFillTest, LongPathsAreKeptWhole) {
    // A shared folder's path past 255 bytes and a file's past 511 bytes.
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c'), d(100, 'd'), e(100, 'e');
    const std::string shared = a + "/" + b + "/" + c;
    put(shared + "/" + d + "/" + e + "/picture.jpg", generatedFile("photo.jpg"));
    share(shared, "deep");
    ASSERT_GT(media(shared).size(), 255u);
    const Rows rows = selectPath({"Photo", "Folders", "deep", d, e});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cell(rows[0], "File Name"), media(shared + "/" + d + "/" + e + "/picture.jpg"));
    EXPECT_GT(cell(rows[0], "File Name").size(), 511u);
    EXPECT_EQ(cell(rows[0], "Resolution"), "100*68");
}

TEST_F(ListFillTest, FillWaitsForTheThreadMutex) {
    put("Songs/a.mp3", mp3File("Alpha"));
    share("Songs", "Songs");
    TreeItem all = open({"Music", "All Tracks"});
    tree_.select(tree_.findChild(kNoItem, "Music"));
    bool existed = false;
    // The test takes the named mutex itself, so the fill started by the next select must block on
    // it.
    auto holder = platform::NamedMutex::create(kThreadMutexName, &existed);
    ASSERT_TRUE(holder && holder->wait());
    tree_.select(all);
    // 100 ms gives a fill that ignored the mutex enough time to write its row.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(sink_.rows().empty());
    holder->release();
    // Once the mutex is released, the waiting fill goes on and writes its one row.
    fill_->waitForFills();
    EXPECT_EQ(sink_.rows().size(), 1u);
}

TEST_F(ListFillTest, UnreadableCatalogueKeepsTheList) {
    put("Songs/a.mp3", mp3File("Alpha"));
    share("Songs", "Songs");
    TreeItem all = open({"Music", "All Tracks"});
    ASSERT_EQ(select(all).size(), 1u);
    // Removing the published catalogue makes the next fill unable to read it.
    std::filesystem::remove(catalogue::db::kPublishedCatalogue);
    ::testing::internal::CaptureStdout();
    // fillNow runs on this thread and returns -1 when it cannot read; the list keeps the row from
    // before.
    EXPECT_EQ(fill_->fillNow(*model_, all), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sink_.rows().size(), 1u);
}

TEST_F(ListFillTest, NothingIsWrittenOnceTheProgramEnds) {
    put("Songs/a.mp3", mp3File("Alpha"));
    share("Songs", "Songs");
    TreeItem all = open({"Music", "All Tracks"});
    tree_.select(tree_.findChild(kNoItem, "Music"));
    // With ExitRequested set, the fill writes nothing, so the list emptied by selecting the root
    // stays empty; TearDown resets the flag.
    app::ExitRequested.store(1);
    EXPECT_TRUE(select(all).empty());
}

}  // namespace
}  // namespace velloran::browser
