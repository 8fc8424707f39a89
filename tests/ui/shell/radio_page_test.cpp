/*
 * Tests the radio list page against a RadioList folder that the fixture fills before each test. It
 * writes three .pls files with different title lines and one other file. pageActivated lists every
 * file in the folder, selecting one station shows its title, deleting removes both rows and files,
 * and pageLeaving empties the list and the description. Downloads started through
 * page.downloader() report with RadioDownloader::finished. The page updates its list and status
 * line only after that signal reaches the window's thread.
 */
#include "ui/shell/radio_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>

#include "shell/support/http_server.h"
#include "ui/shell/page_folder.h"
#include "ui/shell/radio_downloader.h"

namespace velloran::ui {
namespace {

// Names are sorted, so comparisons don't depend on the table's row order.
QStringList rows(const RadioPage& page) {
    QStringList names;
    for (int r = 0; r < page.stationList()->rowCount(); ++r)
        names << page.stationList()->item(r, 0)->text();
    names.sort();
    return names;
}

// Returns -1 when no row has that name. select asserts on this, which ends only the helper, not
// the test.
int rowOf(const RadioPage& page, const QString& name) {
    for (int r = 0; r < page.stationList()->rowCount(); ++r)
        if (page.stationList()->item(r, 0)->text() == name) return r;
    return -1;
}

class RadioPageTest : public ::testing::Test {
  protected:
    uitest::PageFolder folder;
    RadioPageTest() {
        // The description drops the parenthesised prefix: "(#1 - 3/50) Smooth Jazz FM" shows as
        // "Smooth Jazz FM". Talk uses CRLF line ends and a UTF-8 "à". Rock has no title and so
        // shows an empty description. readme.txt is not a playlist but is listed anyway.
        folder.write("RadioList/Jazz.pls", "[playlist]\nTitle1=(#1 - 3/50) Smooth Jazz FM\n");
        folder.write("RadioList/Talk.pls", "[playlist]\r\nTitle1=(#1) Talk \xc3\xa0 la carte\r\n");
        folder.write("RadioList/Rock.pls", "[playlist]\n");
        folder.write("RadioList/readme.txt", "x");
    }
    // setCurrentCell with NoUpdate moves the current cell without clearing the selection, so
    // several rows can be selected at once.
    void select(RadioPage& page, const QStringList& names) {
        page.stationList()->clearSelection();
        for (const QString& name : names) {
            const int r = rowOf(page, name);
            ASSERT_GE(r, 0) << name.toStdString();
            page.stationList()->setCurrentCell(r, 0, QItemSelectionModel::NoUpdate);
            page.stationList()->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, 0), true);
        }
    }
};

TEST_F(RadioPageTest, ListsEveryFileAndShowsTheSelectedStationsTitle) {
    RadioPage page;
    page.show();
    page.pageActivated();
    EXPECT_EQ(page.windowTitle(), "Internet Radio List");
    EXPECT_EQ(page.stationList()->horizontalHeaderItem(0)->text(), "Radio Name");
    EXPECT_EQ(rows(page), (QStringList{"Jazz.pls", "Rock.pls", "Talk.pls", "readme.txt"}));
    EXPECT_FALSE(page.stationList()->item(0, 0)->icon().isNull());

    const int talk = rowOf(page, "Talk.pls");
    // A real click on the row, not select(), must also update the description.
    QTest::mouseClick(
        page.stationList()->viewport(), Qt::LeftButton, {},
        page.stationList()->visualItemRect(page.stationList()->item(talk, 0)).center());
    EXPECT_EQ(page.description()->toPlainText(), QString::fromUtf8("Talk à la carte"));
    select(page, {"Rock.pls"});
    EXPECT_EQ(page.description()->toPlainText(), "");
    select(page, {"Jazz.pls"});
    EXPECT_EQ(page.description()->toPlainText(), "Smooth Jazz FM");

    EXPECT_TRUE(page.pageLeaving());
    EXPECT_EQ(page.stationList()->rowCount(), 0);
    EXPECT_EQ(page.description()->toPlainText(), "");
}

TEST_F(RadioPageTest, DeletesSeveralStationsByButtonKeyAndMenu) {
    RadioPage page;
    page.show();
    page.pageActivated();
    select(page, {"Jazz.pls", "Rock.pls", "readme.txt"});
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows(page), QStringList{"Talk.pls"});
    EXPECT_FALSE(folder.exists("RadioList/Jazz.pls"));
    EXPECT_FALSE(folder.exists("RadioList/Rock.pls"));
    EXPECT_FALSE(folder.exists("RadioList/readme.txt"));
    // After a multiple delete the description holds a single space, not an empty string.
    EXPECT_EQ(page.description()->toPlainText(), " ");

    folder.write("RadioList/News.pls", "[playlist]\n");
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    select(page, {"News.pls"});
    QTest::keyClick(page.stationList(), Qt::Key_Delete);
    EXPECT_EQ(rows(page), QStringList{"Talk.pls"});
    EXPECT_FALSE(folder.exists("RadioList/News.pls"));

    // A station deleted behind the page's back goes from the list too.
    folder.write("RadioList/Gone.pls", "x");
    page.refresh();
    // The file goes after the refresh, so the row is still listed while its file is missing.
    // Deleting it removes the row and leaves the status line empty.
    std::filesystem::remove(folder.path("RadioList/Gone.pls"));
    select(page, {"Gone.pls"});
    QTest::keyClick(page.stationList(), Qt::Key_Delete);
    EXPECT_EQ(rows(page), QStringList{"Talk.pls"});
    EXPECT_EQ(page.statusLine()->text(), "");

    select(page, {"Talk.pls"});
    // The popup menu's first action deletes the selected stations.
    page.popupMenu()->actions().front()->trigger();
    EXPECT_TRUE(rows(page).isEmpty());
    EXPECT_FALSE(folder.exists("RadioList/Talk.pls"));
}

TEST_F(RadioPageTest, ADroppedLinkIsDownloadedOffTheWindowThreadAndListed) {
    testing::HttpServer server;
    // The station name comes from the Title1 text, not the f parameter. "(#1) Late Night: Blues"
    // becomes "Late Night  Blues.pls", with the colon turned into a space, hence two spaces.
    server.answer("/tune", testing::HttpAnswer::ok("[playlist]\nTitle1=(#1) Late Night: Blues\n"));
    RadioPage page;
    page.show();
    page.pageActivated();
    QSignalSpy finished(page.downloader(), &RadioDownloader::finished);

    page.downloader()->add(QString::fromStdString(server.url("/tune?f=blues.pls")));
    // The spy hears the worker thread at once; the page once the queued
    // signal reached the window's thread.
    ASSERT_TRUE(uitest::waitFor([&] { return page.statusLine()->text().startsWith("Station"); }));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), "Late Night  Blues.pls");
    EXPECT_TRUE(rows(page).contains("Late Night  Blues.pls"));
    EXPECT_EQ(page.statusLine()->text(), "Station added: Late Night  Blues.pls");

    // A 404 reports failure with its message in the third argument and writes no file. The file:
    // link is refused as well, and being last, its message is what the status line shows.
    page.downloader()->add(QString::fromStdString(server.url("/missing?f=gone.pls")));
    page.downloader()->add("file:///etc/passwd?f=passwd.pls");
    ASSERT_TRUE(uitest::waitFor([&] { return page.statusLine()->text().startsWith("Only"); }));
    ASSERT_EQ(finished.count(), 3);
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_EQ(finished.at(1).at(2).toString(), "The server answered HTTP 404.");
    EXPECT_EQ(page.statusLine()->text(), "Only http and https links can be downloaded.");
    EXPECT_FALSE(folder.exists("RadioList/gone.pls"));
}

}  // namespace
}  // namespace velloran::ui
