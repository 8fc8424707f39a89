// The Media Files page on a real catalogue: a temporary program folder whose
// shared folders hold tagged and untagged MP3 files, a WMA file, videos with
// subtitles beside them, a picture and playlists, scanned the way the Add
// button does.
#include "ui/browser/media_files_page.h"

#include "app/configuration.h"
#include "browser/support/browser_fixture.h"
#include "media/extract.h"
#include "media/image/tiff_build.h"
#include "media/support/media_fixtures.h"
#include "media/video/avi_build.h"
#include "ui/browser/file_list_model.h"
#include "ui/browser/metadata_edit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Readable failures: gtest prints QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velloran::ui {
namespace {

using browser::testing::BrowserTest;
using browser::testing::englishTexts;
using browser::testing::mp3File;
using browser::testing::readBytes;
using namespace std::string_literals;

// The columns expected for every Music item, in display order, which cell() looks titles up in.
const QStringList kAudioColumns = {"Title", "Genre", "Artist",   "Album",    "Bitrate",
                                   "Owner", "Year",  "Playlist", "Comments", "File Name"};

// Builds an ID3v2.3 frame: a four-byte id, the payload size from media::test::be32, two zero flag
// bytes, then the payload. For example, "\0Rich" gives a 15-byte frame with size 5.
std::string id3Frame(const char* id, const std::string& payload) {
    std::string f(id, 4);
    f += media::test::be32(static_cast<uint32_t>(payload.size()));
    return f + std::string(2, '\0') + payload;
}
// Kept whole so ChangedTitleIsWrittenAndTheRestKept can find these frames byte for byte in the
// rewritten file.
const std::string kYearFrame = id3Frame("TYER", "\0"s + "1987");
const std::string kPictureFrame = id3Frame("APIC", "\0image/png\0\x03\0PNGBYTES"s);

// An MP3 file whose tag holds title, artist, year and a picture.
std::string richMp3() {
    const std::string frames =
        id3Frame("TIT2", "\0Rich"s) + id3Frame("TPE1", "\0Cleo"s) + kYearFrame + kPictureFrame;
    // The tag header is "ID3", version 3.0 and no flags, then the frames' length via
    // media::test::synchsafe. The frames follow, with mp3File()'s audio after the tag.
    return "ID3\x03\x00\x00"s + media::test::synchsafe(static_cast<uint32_t>(frames.size())) +
           frames + mp3File();
}

// EXPECT rather than ASSERT, so a failed open or probe still returns the info and the later checks
// show what was read.
media::MediaInfo probe(const std::string& path) {
    media::MediaInfo info;
    media::InitMediaInfo(&info);
    media::MediaFile file;
    EXPECT_TRUE(file.open(path));
    EXPECT_EQ(media::ProbeMediaFile(&info, &file), 0);
    return info;
}

std::string text(const media::MediaText& t) {
    // An absent field prints as "<absent>", which tells it apart from an empty text in failures.
    return t ? *t : "<absent>";
}

class MediaFilesPageTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Uses the language file from the resource directory and the same brand the page is given
        // below.
        app::setConfigurationForTesting(
            "", std::string(VELLORAN_RES_DIR) + "/language/language_configure00.ini", "TAVRO");
        // alpha and beta are tagged, and their genres show as jazz and rock in the tree. plain has
        // no tag, and rich has the tag built by richMp3.
        put("Songs/alpha.mp3", mp3File("Alpha", "Ann", "First", "Jazz"));
        put("Songs/beta.mp3", mp3File("beta", "Zed", "Second", "Rock"));
        put("Songs/plain.mp3", mp3File());
        put("Songs/rich.mp3", richMp3());
        // An ASF header with one audio stream and a content description whose Voice and Wendy the
        // tests expect as Title and Artist.
        put("Songs/voice.wma",
            media::test::asfHeader({media::test::asfAudioStream(0x161, 2, 44100, 16000, 16),
                                    media::test::asfContentDescription(u"Voice", u"Wendy")}));
        // One local entry and one stream URL, expected as two rows in PlaylistsListTheirEntries.
        put("Songs/party.m3u", "#EXTM3U\n#EXTINF:1,Alpha\nalpha.mp3\nhttp://radio.example/live\n");
        // A single entry pointing at beta.mp3.
        put("Songs/mix.pls", "[playlist]\nFile1=beta.mp3\nTitle1=Beta\nLength1=1\n");
        using namespace media::fixture;
        // Both videos are the same 320x240 AVI. film has an LRC file beside it, and clip has an
        // SRT and an LRC.
        const std::string avi = media::fixture::avi(avih(320, 240));
        put("Films/film.avi", avi);
        put("Films/film.lrc", "[00:01]la");
        put("Films/clip.avi", avi);
        put("Films/clip.srt", "1\n00:00:01,000 --> 00:00:02,000\nhi\n");
        put("Films/clip.lrc", "[00:01]la");
        put("Photos/pic.jpg", jpeg({jpegFrame(0xC0, 64, 48, 3)}));
        // Each folder is shared under its own name, which is how the tests find it under Folders.
        share("Songs", "Songs");
        share("Films", "Films");
        share("Photos", "Photos");
        page_ = std::make_unique<CMyMediaDisplayPage>(
            MediaFilesPageOptions{englishTexts(), std::string("TAVRO"), std::string()});
        // A real size and a shown window give the splitter, header and row rectangles that later
        // tests measure.
        page_->resize(900, 500);
        page_->show();
    }
    void TearDown() override {
        // The page goes before the base fixture's own teardown.
        page_.reset();
        BrowserTest::TearDown();
    }

    // A null parent searches the top-level items. Returns the first item whose column 0 matches,
    // or nullptr.
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text) {
        const int n = parent ? parent->childCount() : page_->tree()->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* c = parent ? parent->child(i) : page_->tree()->topLevelItem(i);
            if (c->text(0) == text) return c;
        }
        return nullptr;
    }
    // The item at a path of texts, expanded on the way as a user would.
    QTreeWidgetItem* item(const QStringList& path) {
        QTreeWidgetItem* at = nullptr;
        for (const QString& t : path) {
            // Expanding first matters for lazily filled groups: Genres holds a single child until
            // it is opened.
            if (at && !at->isExpanded()) page_->tree()->expandItem(at);
            at = child(at, t);
            EXPECT_NE(at, nullptr) << t.toStdString();
            if (!at) return nullptr;
        }
        // Expansion may start fills, so they are settled before returning.
        settle();
        return at;
    }
    // Waits for the fills and delivers their rows.
    void settle() {
        // Waiting alone is not enough: the rows arrive as posted events, and sendPostedEvents
        // delivers them before rows() is read.
        page_->listFill().waitForFills();
        QCoreApplication::sendPostedEvents();
    }
    // Counts the sort model, so rows are numbered as shown after any header sort.
    int rows() const { return page_->sortModel()->rowCount(); }
    QStringList row(int r) const { return page_->rowTexts(r); }
    QString cell(int r, const QString& title) const {
        // Looks the title up in the current kind's columns. "<no column>" makes a wrong kind
        // visible in failures, and value() gives an empty string past the row's end.
        const int c = page_->listModel()->columns().indexOf(title);
        return c < 0 ? "<no column>" : row(r).value(c);
    }
    // Matches on the slash before the name, so "a.mp3" cannot match ".../alpha.mp3". Returns -1
    // when no row matches.
    int rowOf(const QString& fileName) const {
        for (int r = 0; r < rows(); ++r) {
            if (cell(r, "File Name").endsWith("/" + fileName)) return r;
        }
        return -1;
    }
    void show(const QStringList& path) {
        QTreeWidgetItem* at = item(path);
        ASSERT_NE(at, nullptr);
        // Selecting the item starts its list fill, and settle waits for it.
        page_->tree()->setCurrentItem(at);
        settle();
    }
    QPoint rowPoint(int r) const {
        // The centre of the row's first cell in viewport coordinates, the form rowMenu and the
        // context-menu event use.
        return page_->list()->visualRect(page_->sortModel()->index(r, 0)).center();
    }
    MetadataEditDialog* openEditor(const QString& fileName) {
        const int r = rowOf(fileName);
        EXPECT_GE(r, 0) << fileName.toStdString();
        // The menu is owned here and deleted on return. Its first action, Edit Metadata, must be
        // enabled for the row before it is triggered.
        std::unique_ptr<QMenu> menu(page_->rowMenu(rowPoint(r)));
        EXPECT_TRUE(menu && menu->actions().value(0)->isEnabled());
        if (!menu) return nullptr;
        menu->actions().value(0)->trigger();
        return page_->editor();
    }
    bool applyAndWait(MetadataEditDialog* editor) {
        // The spy exists before the click, so an emission during the click is not missed. The
        // result is the first argument of the first emission, or false after 60 s without one.
        QSignalSpy finished(page_.get(), &CMyMediaDisplayPage::tagWriteFinished);
        QTest::mouseClick(editor->applyButton(), Qt::LeftButton);
        if (!finished.wait(60000)) return false;
        return finished.at(0).at(0).toBool();
    }

    std::unique_ptr<CMyMediaDisplayPage> page_;
};

TEST_F(MediaFilesPageTest, CaptionTreeAndHiddenPlaylistList) {
    EXPECT_EQ(page_->windowTitle(), "Media Files");
    ASSERT_EQ(page_->tree()->topLevelItemCount(), 3);  // no OnlineMedia for this brand
    EXPECT_EQ(page_->tree()->topLevelItem(1)->text(0), "Music");
    QTreeWidgetItem* music = item({"Music"});
    page_->tree()->expandItem(music);
    QStringList children;
    for (int i = 0; i < music->childCount(); ++i) children << music->child(i)->text(0);
    EXPECT_EQ(children,
              (QStringList{"All Tracks", "Playlists", "Genres", "Artists", "Albums", "Folders"}));
    // Genres has its expand button before it is opened, and its groups after.
    QTreeWidgetItem* genres = child(music, "Genres");
    EXPECT_EQ(genres->childCount(), 1);
    page_->tree()->expandItem(genres);
    // Genre names are lower-case in the tree: the tag's Jazz shows as jazz.
    EXPECT_NE(child(genres, "jazz"), nullptr);

    // The new-playlist list exists but stays hidden, already titled and sized.
    QTreeWidget* hidden = page_->newPlaylistList();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->headerItem()->text(0), "New Playlist");
    EXPECT_EQ(hidden->columnWidth(0), 250);
}

TEST_F(MediaFilesPageTest, RootsAndGroupItemsGiveAnEmptyListAndColumnsFollowTheKind) {
    show({"Movie", "All Videos"});
    EXPECT_EQ(page_->listModel()->columns(),
              (QStringList{"Title", "Duration", "Subtitle", "Bitrate", "Resolution", "Owner",
                           "Comments", "File Name"}));
    // The two rows are film.avi and clip.avi, and the first column starts 100 pixels wide.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(page_->list()->header()->sectionSize(0), 100);

    show({"Music", "All Tracks"});
    EXPECT_EQ(page_->listModel()->columns(), kAudioColumns);
    EXPECT_EQ(rows(), 5);  // four MP3 files and the WMA file, no playlists
    // Another Music item keeps the columns and lists its own files only.
    show({"Music", "Genres", "jazz"});
    EXPECT_EQ(page_->listModel()->columns(), kAudioColumns);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "Title"), "Alpha");

    // Roots, group parents, Folders and Playlists list no files, under Photo as under Music.
    for (const QStringList& path :
         {QStringList{"Music"}, QStringList{"Music", "Genres"}, QStringList{"Music", "Folders"},
          QStringList{"Music", "Playlists"}, QStringList{"Photo", "Folders"}}) {
        show(path);
        EXPECT_EQ(rows(), 0) << path.join("/").toStdString();
    }
    // The status line uses the plural for zero.
    EXPECT_EQ(page_->status()->text(), "0 files");
}

TEST_F(MediaFilesPageTest, UntaggedFilesShowPlaceholdersAndVideosTheirSubtitles) {
    show({"Music", "Folders", "Songs"});
    const int plain = rowOf("plain.mp3");
    ASSERT_GE(plain, 0);
    // An untagged MP3 falls back to its file name as Title, "Others" for grouping fields and
    // "<N/A>" for the rest.
    EXPECT_EQ(cell(plain, "Title"), "plain.mp3");
    for (const char* title : {"Genre", "Artist", "Album"}) EXPECT_EQ(cell(plain, title), "Others");
    for (const char* title : {"Owner", "Playlist", "Comments"})
        EXPECT_EQ(cell(plain, title), "<N/A>");
    // The WMA title comes from its ASF content description.
    EXPECT_EQ(cell(rowOf("voice.wma"), "Title"), "Voice");

    show({"Movie", "Folders", "Films"});
    // Subtitle lists the kinds of same-named files beside each video: LRC for film, and SRT then
    // LRC for clip.
    EXPECT_EQ(cell(rowOf("film.avi"), "Subtitle"), "LRC");
    EXPECT_EQ(cell(rowOf("clip.avi"), "Subtitle"), "SRT LRC");
    EXPECT_EQ(cell(rowOf("clip.avi"), "Resolution"), "320*240");

    show({"Photo", "All Photos"});
    ASSERT_EQ(rows(), 1);
    // 64*48 comes from the JPEG frame built in SetUp.
    EXPECT_EQ(cell(0, "Resolution"), "64*48");
}

TEST_F(MediaFilesPageTest, PlaylistsListTheirEntries) {
    show({"Music", "Playlists", "party.m3u"});
    // The local entry appears under its tag title, and the stream URL as the second row.
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, "Title"), "Alpha");
    EXPECT_EQ(cell(1, "Title"), "party");  // a stream is named after its playlist
    EXPECT_EQ(cell(1, "File Name"), "http://radio.example/live");
    show({"Music", "Playlists", "mix.pls"});
    ASSERT_EQ(rows(), 1);
    // The entry's values come from beta.mp3's own tag, so Artist is Zed.
    EXPECT_EQ(cell(0, "Artist"), "Zed");
}

TEST_F(MediaFilesPageTest, HeaderClicksSortTheList) {
    show({"Music", "All Tracks"});
    ASSERT_EQ(rows(), 5);
    QHeaderView* header = page_->list()->header();
    const int artist = page_->listModel()->columns().indexOf("Artist");
    // A point 20 pixels into the Artist section, halfway down the header.
    const QPoint at(header->sectionViewportPosition(artist) + 20, header->height() / 2);
    // The first click sorts ascending, and plain.mp3's "Others" falls between Cleo and Wendy.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QStringList artists;
    for (int r = 0; r < rows(); ++r) artists << cell(r, "Artist");
    EXPECT_EQ(artists, (QStringList{"Ann", "Cleo", "Others", "Wendy", "Zed"}));
    // A second click on the same section reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(cell(0, "Artist"), "Zed");
    // Rows that arrive while sorted take their places.
    show({"Music", "Genres", "rock"});
    show({"Music", "All Tracks"});
    // Refilled rows land in the descending Artist order still in force: Zed first and Ann last of
    // five.
    EXPECT_EQ(cell(0, "Artist"), "Zed");
    EXPECT_EQ(cell(4, "Artist"), "Ann");
}

TEST_F(MediaFilesPageTest, NewSelectionStopsTheOldFill) {
    // 150 extra untagged tracks make the All Tracks fill long enough to still be running when jazz
    // is selected.
    for (int i = 0; i < 150; ++i) put("Many/m" + std::to_string(100 + i) + ".mp3", mp3File());
    share("Many", "Many");
    QTreeWidgetItem* all = item({"Music", "All Tracks"});
    QTreeWidgetItem* jazz = item({"Music", "Genres", "jazz"});
    // Both items were walked to beforehand, so these two selections follow each other with no wait
    // between them.
    page_->tree()->setCurrentItem(all);
    page_->tree()->setCurrentItem(jazz);
    settle();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "Title"), "Alpha");
    // Only jazz's row remains, no fill is left running, and the status uses the singular.
    EXPECT_FALSE(page_->listModel()->fillRunning());
    EXPECT_EQ(page_->status()->text(), "1 file");
}

TEST_F(MediaFilesPageTest, SplitterKeepsItsLimits) {
    EXPECT_EQ(page_->splitter()->sizes().value(0), CMyMediaDisplayPage::kInitialTreeWidth);
    QSplitterHandle* handle = page_->splitter()->handle(1);
    const QPoint middle(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    // Dragging 2000 pixels left stops the tree at 20 pixels wide.
    QTest::mouseMove(handle, middle - QPoint(2000, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(2000, 0));
    EXPECT_EQ(page_->splitter()->sizes().value(0), 20);

    handle = page_->splitter()->handle(1);
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    // Dragging 4000 pixels right leaves 28 pixels for the rest, so 872 at the 900 width set in
    // SetUp.
    QTest::mouseMove(handle, middle + QPoint(4000, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(4000, 0));
    EXPECT_EQ(page_->splitter()->sizes().value(0), page_->width() - 28);
}

TEST_F(MediaFilesPageTest, EditMetadataOnlyForMp3Rows) {
    show({"Photo", "All Photos"});
    // The photo row gets the menu, but with Edit Metadata disabled.
    std::unique_ptr<QMenu> photo(page_->rowMenu(rowPoint(0)));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->actions().value(0)->text(), "&Edit Metadata");
    EXPECT_FALSE(photo->actions().value(0)->isEnabled());
    // Below the last row there is no menu.
    EXPECT_EQ(page_->rowMenu(rowPoint(0) + QPoint(0, 200)), nullptr);

    show({"Music", "Playlists", "party.m3u"});
    std::unique_ptr<QMenu> stream(page_->rowMenu(rowPoint(1)));
    // The stream row is disabled while alpha.mp3's row in the same playlist is enabled. The WMA
    // row below is disabled too, so only MP3 rows can be edited.
    EXPECT_FALSE(stream->actions().value(0)->isEnabled());
    std::unique_ptr<QMenu> track(page_->rowMenu(rowPoint(0)));
    EXPECT_TRUE(track->actions().value(0)->isEnabled());

    show({"Music", "Folders", "Songs"});
    std::unique_ptr<QMenu> wma(page_->rowMenu(rowPoint(rowOf("voice.wma"))));
    EXPECT_FALSE(wma->actions().value(0)->isEnabled());

    // A right click on a row opens the menu at the cursor.
    QWidget* viewport = page_->list()->viewport();
    const QPoint at = rowPoint(rowOf("alpha.mp3"));
    // A synthetic mouse context-menu event at the row, carrying its global position as a right
    // click does.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &click);
    // QTRY polls until a QMenu is the active popup, for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 10000);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(popup->actions().value(0)->text(), "&Edit Metadata");
    EXPECT_TRUE(popup->actions().value(0)->isEnabled());
    // The popup must open within 40 pixels (Manhattan distance) of the cursor, and the clicked row
    // becomes current.
    EXPECT_LT((popup->pos() - viewport->mapToGlobal(at)).manhattanLength(), 40);
    EXPECT_EQ(cell(page_->list()->currentIndex().row(), "Title"), "Alpha");
    // Closed so no popup outlives the test.
    popup->close();
}

TEST_F(MediaFilesPageTest, ChangedTitleIsWrittenAndTheRestKept) {
    show({"Music", "Folders", "Songs"});
    MetadataEditDialog* editor = openEditor("rich.mp3");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Metadata Edit");
    // The path field shows the file's full path.
    EXPECT_EQ(editor->pathField()->text().toStdString(), media("Songs/rich.mp3"));
    EXPECT_EQ(editor->field(browser::TagField::Title)->text(), "Rich");
    // Album shows the "Others" placeholder for a field the tag lacks.
    EXPECT_EQ(editor->field(browser::TagField::Album)->text(), "Others");
    // An en dash and CJK characters check that non-ASCII text survives the write and the reread.
    editor->field(browser::TagField::Title)->setText("Riche – 東京");
    ASSERT_TRUE(applyAndWait(editor));
    // The dialog closes itself once the write succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(!page_->editor(), 10000);

    EXPECT_EQ(cell(rowOf("rich.mp3"), "Title"), "Riche – 東京");
    const media::MediaInfo back = probe(media("Songs/rich.mp3"));
    EXPECT_EQ(text(back.title), "Riche – 東京");
    EXPECT_EQ(text(back.artist), "Cleo");
    EXPECT_EQ(text(back.album), "<absent>");  // the "Others" shown was not written
    EXPECT_EQ(text(back.genre), "<absent>");
    const std::string after = readBytes(media("Songs/rich.mp3"));
    // The year and picture frames are still present byte for byte.
    EXPECT_NE(after.find(kYearFrame), std::string::npos);
    EXPECT_NE(after.find(kPictureFrame), std::string::npos);
}

TEST_F(MediaFilesPageTest, UnchangedOrCancelledEditsWriteNothing) {
    show({"Music", "Folders", "Songs"});
    const std::string before = readBytes(media("Songs/plain.mp3"));
    MetadataEditDialog* editor = openEditor("plain.mp3");
    ASSERT_NE(editor, nullptr);
    // The comment field shows the "<N/A>" placeholder.
    EXPECT_EQ(editor->field(browser::TagField::Comment)->text(), "<N/A>");
    QTest::mouseClick(editor->applyButton(), Qt::LeftButton);  // nothing changed
    QTRY_VERIFY_WITH_TIMEOUT(!page_->editor(), 10000);
    // No write was started for an unchanged dialog.
    EXPECT_FALSE(page_->writing());

    editor = openEditor("plain.mp3");
    ASSERT_NE(editor, nullptr);
    editor->field(browser::TagField::Title)->setText("Changed");
    // Cancel after typing must leave both the file bytes and the row untouched.
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page_->editor(), 10000);
    EXPECT_EQ(readBytes(media("Songs/plain.mp3")), before);
    EXPECT_EQ(cell(rowOf("plain.mp3"), "Title"), "plain.mp3");
}

TEST_F(MediaFilesPageTest, FailedWriteSaysWhyAndKeepsTheRow) {
    show({"Music", "Folders", "Songs"});
    const std::string path = media("Songs/rich.mp3");
    const std::string before = readBytes(path);
    MetadataEditDialog* editor = openEditor("rich.mp3");
    ASSERT_NE(editor, nullptr);
    // The file is made read-only after the editor opened and before Apply, so the write itself
    // fails.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    editor->field(browser::TagField::Title)->setText("Never");
    EXPECT_FALSE(applyAndWait(editor));
    ASSERT_NE(page_->failureMessage(), nullptr);
    // The message gives the reason as its informative text and names the path in its main text.
    EXPECT_EQ(page_->failureMessage()->informativeText(), "The file is read-only.");
    EXPECT_TRUE(page_->failureMessage()->text().contains(QString::fromStdString(path)));
    EXPECT_EQ(cell(rowOf("rich.mp3"), "Title"), "Rich");
    EXPECT_EQ(readBytes(path), before);
    // The dialog stays, with what the user typed, for another try or Cancel.
    ASSERT_NE(page_->editor(), nullptr);
    EXPECT_EQ(page_->editor()->field(browser::TagField::Title)->text(), "Never");
    // Both dialogs are dismissed before the file's mode is put back.
    page_->failureMessage()->accept();
    page_->editor()->reject();
    ::chmod(path.c_str(), 0644);
}

}  // namespace
}  // namespace velloran::ui
