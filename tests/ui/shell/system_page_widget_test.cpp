/*
 * Tests the System page widget against hand-built server reports. Helpers pack the raw byte
 * records that ServerReportReceiver::onCopyData takes. The fixture wires one set of report lists
 * to a receiver and to a page whose start callback only counts calls, and each test drives the
 * page through pageActivated, clicks and resizes. Reports sent before activation wait in the lists
 * and appear when the page is activated, while later ones change the rows at once. One test starts
 * the real server binary to see Apply close it and start it again under the new name, and the last
 * test checks how the progress delegate parses cell text.
 */
#include "ui/shell/system_page_widget.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>

#include "app/process_flags.h"
#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/server_reports.h"
#include "ui/shell/client_progress_delegate.h"
#include "ui/shell/page_folder.h"

namespace velloran::ui {
namespace {

// Server-found and server-removed record: 200 zero bytes with the address from offset 0 and the
// name from offset 100, so each string must fit in 100 bytes.
std::vector<uint8_t> serverEntry(const std::string& address, const std::string& name) {
    std::vector<uint8_t> b(200, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 100, name.data(), name.size());
    return b;
}

// Client status record of 2068 bytes: address at 0 and file at 1024, each with 1024 bytes, then
// size at 2048 and position at 2056 as 8-byte little-endian integers, and state at 2064 as a
// 4-byte one; for example, 2,500,000 is stored low byte first.
std::vector<uint8_t> clientStatus(const std::string& address, const std::string& file,
                                  uint64_t size, uint64_t position, uint32_t state) {
    std::vector<uint8_t> b(2068, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 1024, file.data(), file.size());
    for (int i = 0; i < 8; ++i) b[2048 + i] = uint8_t(size >> (8 * i));
    for (int i = 0; i < 8; ++i) b[2056 + i] = uint8_t(position >> (8 * i));
    for (int i = 0; i < 4; ++i) b[2064 + i] = uint8_t(state >> (8 * i));
    return b;
}

// Collects every column's text and is used on header items as well as on rows.
QStringList rowTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c) texts << item->text(c);
    return texts;
}

class SystemPageWidgetTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the folder is the current directory before the
    // page reads its name file, and the lists exist before the receiver built on them.
    uitest::PageFolder folder{"HALMERIX"};
    shell::ServerReportLists lists;
    shell::ServerReportReceiver receiver{lists};
    int starts = 0;
    // Apply's server start goes to this callback, which only counts calls and reports success.
    SystemPageWidget page{lists, &receiver,
                          [this] {
                              ++starts;
                              return true;
                          },
                          nullptr};

    void send(uint64_t code, const std::vector<uint8_t>& bytes) {
        receiver.onCopyData(code, bytes.data(), bytes.size());
    }
    // Found by object name among the page's children; it is nullptr once the box is gone.
    QMessageBox* warning() { return page.findChild<QMessageBox*>("invalidNameWarning"); }
};

TEST_F(SystemPageWidgetTest, TextsColumnsAndTheNameOfTheFile) {
    page.show();
    page.pageActivated();
    EXPECT_EQ(page.windowTitle(), "System");
    QStringList groups;
    for (auto* g : page.findChildren<QGroupBox*>()) groups << g->title();
    EXPECT_EQ(groups, (QStringList{"Media Server", "Connected Clients", "Live Update"}));
    EXPECT_EQ(page.applyButton()->text(), "&Apply");
    EXPECT_EQ(page.updateButton()->text(), "&Update");
    QTreeWidgetItem* clientHeader = page.clientTable()->headerItem();
    EXPECT_EQ(rowTexts(clientHeader),
              (QStringList{"IP Address", "File Name", "File Size", "Progress", "Status"}));
    EXPECT_EQ(page.clientTable()->columnWidth(1), 120);
    EXPECT_EQ(rowTexts(page.serverList()->headerItem()),
              (QStringList{"Server Name", "IP Address"}));
    EXPECT_EQ(page.serverList()->columnWidth(0), 200);

    // A missing name file is created with the brand's default name.
    EXPECT_EQ(page.nameEdit()->text(), "Halmerix Media Server");
    // The default name is written to ServerName.change as well as shown.
    EXPECT_EQ(folder.read("ServerName.change"), "Halmerix Media Server");
    EXPECT_EQ(page.nameEdit()->maxLength(), 64);
    EXPECT_EQ(page.focusWidget(), page.nameEdit());
    // This timer drives the periodic refresh every 5000 ms.
    EXPECT_EQ(page.refreshTimer()->interval(), 5000);
}

TEST_F(SystemPageWidgetTest, ApplyWritesAValidNameAndRestartsTheServer) {
    page.show();
    page.pageActivated();
    // A backslash is accepted, so the name is written as typed and the server is started once.
    page.nameEdit()->setText("Attic \\ Den");
    QTest::mouseClick(page.applyButton(), Qt::LeftButton);
    EXPECT_EQ(folder.read("ServerName.change"), "Attic \\ Den");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(warning(), nullptr);

    // A dot, a leading space and an empty name are each refused: a warning opens, the edit returns
    // to the last applied name, and neither the file nor the start count changes.
    for (const char* bad : {"bad.name", " leading", ""}) {
        page.nameEdit()->setText(QString::fromUtf8(bad));
        QTest::mouseClick(page.applyButton(), Qt::LeftButton);
        QMessageBox* box = warning();
        ASSERT_NE(box, nullptr) << bad;
        EXPECT_EQ(box->windowTitle(), "Warning!");
        EXPECT_EQ(box->text().toStdString(),
                  app::languageText("MessageWords", "Invalid_Message_Words"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        // The wait lasts until the box can no longer be found, after which the restored text and
        // focus are checked.
        box->done(QMessageBox::Ok);
        ASSERT_TRUE(uitest::waitFor([&] { return warning() == nullptr; }));
        EXPECT_EQ(page.nameEdit()->text(), "Attic \\ Den") << bad;
        EXPECT_EQ(page.focusWidget(), page.nameEdit());
    }
    EXPECT_EQ(folder.read("ServerName.change"), "Attic \\ Den");
    EXPECT_EQ(starts, 1);
}

TEST_F(SystemPageWidgetTest, ReportsAddUpdateAndRemoveRows) {
    // Before the page was ever shown: kept in the lists, shown at activation.
    send(66, serverEntry("10.0.0.2", "Kitchen"));
    // Position 500,000 of 2,500,000 bytes gives 20%, the size shows as 2.50MB and state 1 as
    // Playing; the file name is the UTF-8 bytes of the expected text.
    send(320, clientStatus("10.0.0.9", "Tr\xc3\xa4ume.mp3", 2'500'000, 500'000, 1));
    page.show();
    page.pageActivated();
    ASSERT_EQ(page.serverList()->topLevelItemCount(), 1);
    ASSERT_EQ(page.clientTable()->topLevelItemCount(), 1);
    EXPECT_EQ(
        rowTexts(page.clientTable()->topLevelItem(0)),
        (QStringList{"10.0.0.9", QString::fromUtf8("Träume.mp3"), "2.50MB", "20%", "Playing"}));

    send(66, serverEntry("10.0.0.3", "Den"));
    // The same server sent again is not merged, so three rows stand.
    send(66, serverEntry("10.0.0.2", "Kitchen"));
    ASSERT_EQ(page.serverList()->topLevelItemCount(), 3);
    send(88, serverEntry("10.0.0.2", "Kitchen"));  // the first of the two goes
    ASSERT_EQ(page.serverList()->topLevelItemCount(), 2);
    EXPECT_EQ(rowTexts(page.serverList()->topLevelItem(0)), (QStringList{"Den", "10.0.0.3"}));
    EXPECT_EQ(rowTexts(page.serverList()->topLevelItem(1)), (QStringList{"Kitchen", "10.0.0.2"}));

    // The same address and file update the row in place.
    QTreeWidgetItem* row = page.clientTable()->topLevelItem(0);
    // Position 9,000,000 exceeds the size, yet the progress cell reads 100%.
    send(320, clientStatus("10.0.0.9", "Tr\xc3\xa4ume.mp3", 2'500'000, 9'000'000, 1));
    ASSERT_EQ(page.clientTable()->topLevelItemCount(), 1);
    EXPECT_EQ(page.clientTable()->topLevelItem(0), row);
    EXPECT_EQ(row->text(3), "100%");
    // A zero size leaves the progress cell empty.
    send(320, clientStatus("10.0.0.8", "b.mp3", 0, 0, 1));
    ASSERT_EQ(page.clientTable()->topLevelItemCount(), 2);
    EXPECT_EQ(page.clientTable()->topLevelItem(1)->text(3), "");
    // State 0 removes the matching row, leaving only the other client.
    send(320, clientStatus("10.0.0.9", "Tr\xc3\xa4ume.mp3", 2'500'000, 9'000'000, 0));
    ASSERT_EQ(page.clientTable()->topLevelItemCount(), 1);
    EXPECT_EQ(page.clientTable()->topLevelItem(0)->text(0), "10.0.0.8");
}

// True while a window with the server's title exists; the test uses this as the sign that the
// server is up.
bool serverWindow() {
    return platform::findWindow({}, "AV VararAderav").has_value();
}

TEST(SystemPageWidgetServer, ApplyRestartsTheRunningServerUnderTheNewName) {
    uitest::PageFolder folder{"CORVANTH"};
    // The quotes keep the binary's path as one argument even if the build directory holds spaces.
    const std::string server = "\"" VELLORAN_BIN_DIR "/VararAderav\"";
    std::vector<std::unique_ptr<platform::Process>> started;
    // Every started process is kept, so the test can wait on the first one and count how many were
    // started.
    auto start = [&] {
        started.push_back(platform::Process::start(server));
        return started.back() != nullptr;
    };
    shell::ServerReportLists lists;
    SystemPageWidget page(lists, nullptr, start, nullptr);
    page.pageActivated();
    EXPECT_EQ(page.nameEdit()->text(), "Media Server");
    // The server is started by hand first, so that Apply has a running one to close.
    ASSERT_TRUE(start());
    ASSERT_TRUE(uitest::waitFor(serverWindow));

    page.nameEdit()->setText("Attic");
    QTest::mouseClick(page.applyButton(), Qt::LeftButton);
    // The old server's exit within 60 s shows that Apply closed it before starting the new one.
    EXPECT_TRUE(started.front()->wait(std::chrono::seconds(60)).has_value());  // the old one closed
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(uitest::waitFor([&] {
        return folder.read("VararAderav.log").find("name: Attic") != std::string::npos;
    })) << folder.read("VararAderav.log");
    // Cleanup posts WM_CLOSE until no window of that title remains, then waits for the last
    // process.
    uitest::waitFor([] {
        auto window = platform::findWindow({}, "AV VararAderav");
        if (window) platform::postMessage(*window, platform::WM_CLOSE, 0, 0);
        return !window;
    });
    started.back()->wait(std::chrono::seconds(60));
}

TEST_F(SystemPageWidgetTest, UpdateWaitsForTheCatalogueToBeIdle) {
    // app::CatalogueIdle is a global flag; while it is 0, the page keeps Update disabled.
    app::CatalogueIdle = 0;
    page.pageActivated();
    EXPECT_FALSE(page.updateButton()->isEnabled());
    // refreshTick is called directly instead of waiting 5 s for the timer, and only a tick that
    // sees the flag set enables Update.
    page.core().refreshTick();
    EXPECT_FALSE(page.updateButton()->isEnabled());
    app::CatalogueIdle = 1;
    page.core().refreshTick();
    EXPECT_TRUE(page.updateButton()->isEnabled());
}

TEST_F(SystemPageWidgetTest, ResizingGrowsTheNameAndTheClientsAndMovesApplyAndUpdate) {
    page.resize(640, 480);
    page.show();
    page.pageActivated();
    // The short wait lets the layout settle before positions are measured.
    QTest::qWait(20);
    // Geometry is taken in page coordinates, so moves of the enclosing group boxes count too.
    auto geometry = [&](QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
    const QRect name = geometry(page.nameEdit()), apply = geometry(page.applyButton());
    const QRect servers = geometry(page.serverList()), clients = geometry(page.clientTable());
    const QRect update = geometry(page.updateButton());

    page.resize(840, 600);  // 200 wider, 120 taller
    QTest::qWait(20);
    // The name row follows only the extra width; the server list keeps its geometry, while the
    // client table and Update take both the extra width and the extra height.
    EXPECT_EQ(geometry(page.nameEdit()).width(), name.width() + 200);
    EXPECT_EQ(geometry(page.applyButton()).topLeft(), apply.topLeft() + QPoint(200, 0));
    EXPECT_EQ(geometry(page.serverList()), servers);
    EXPECT_EQ(geometry(page.clientTable()).size(), clients.size() + QSize(200, 120));
    EXPECT_EQ(geometry(page.updateButton()).topLeft(), update.topLeft() + QPoint(200, 120));
}

// percentOf reads the number before the percent sign and gives -1 for an empty cell and for text
// such as Stop.
TEST(ClientProgressDelegate, PercentOfTheCellText) {
    EXPECT_EQ(ClientProgressDelegate::percentOf("42%"), 42);
    EXPECT_EQ(ClientProgressDelegate::percentOf("100%"), 100);
    EXPECT_EQ(ClientProgressDelegate::percentOf(""), -1);
    EXPECT_EQ(ClientProgressDelegate::percentOf("Stop"), -1);
}

}  // namespace
}  // namespace velloran::ui
