/*
 * Tests SystemPage against raw report bytes fed through ServerReportReceiver into shared
 * ServerReportLists. RecordingView logs each view callback as a short string, so the order of row
 * changes can be compared. entry and client build the fixed-size, zero-padded records. The cases
 * cover reports that arrive before the page is shown, reports forwarded to a live page, refused
 * reports, the ServerName.change file, name checks, and the update button following
 * app::CatalogueIdle.
 */
#include "shell/system_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/configuration.h"
#include "app/process_flags.h"
#include "shell/server_reports.h"
#include "shell/support/program_folder.h"

namespace velloran::shell {
namespace {

// Encodes each callback as kind, sign and row, e.g. "client~0" for an update of row 0.
struct RecordingView : SystemPageView {
    std::vector<std::string> calls;
    void serverRowAppended(size_t r) override { calls.push_back("server+" + std::to_string(r)); }
    void serverRowRemoved(size_t r) override { calls.push_back("server-" + std::to_string(r)); }
    void clientRowAppended(size_t r) override { calls.push_back("client+" + std::to_string(r)); }
    void clientRowUpdated(size_t r) override { calls.push_back("client~" + std::to_string(r)); }
    void clientRowRemoved(size_t r) override { calls.push_back("client-" + std::to_string(r)); }
    void nameChanged(const std::string& name) override { calls.push_back("name " + name); }
    void invalidName(const std::string& text) override { calls.push_back("warn " + text); }
    void updateEnabledChanged(bool on) override {
        calls.push_back(on ? "update on" : "update off");
    }
};

std::vector<uint8_t> entry(const std::string& address, const std::string& name) {
    // The record is 200 bytes: the address from offset 0, the name from offset 100, and the rest
    // zero.
    std::vector<uint8_t> b(200, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 100, name.data(), name.size());
    return b;
}

std::vector<uint8_t> client(const std::string& address, const std::string& file, uint64_t size,
                            uint64_t position, uint32_t state) {
    // The record is 2068 bytes: the address at 0 and the file at 1024. Size and position are 8
    // little-endian bytes at 2048 and 2056, and state is 4 at 2064. The shifts fix the byte order
    // whatever the host uses.
    std::vector<uint8_t> b(2068, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 1024, file.data(), file.size());
    for (int i = 0; i < 8; ++i) b[2048 + i] = uint8_t(size >> (8 * i));
    for (int i = 0; i < 8; ++i) b[2056 + i] = uint8_t(position >> (8 * i));
    for (int i = 0; i < 4; ++i) b[2064 + i] = uint8_t(state >> (8 * i));
    return b;
}

class SystemPageTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the folder and its current directory exist before
    // the lists, receiver and page, and are torn down last.
    testing::ProgramFolder folder{{.brand = "TAVRO"}};
    ServerReportLists lists;
    ServerReportReceiver receiver{lists};
    int starts = 0;
    // Counts how often the page asks for a start, and reports success each time.
    SystemPage page{lists, [this] {
                        ++starts;
                        return true;
                    }};
    RecordingView view;

    void send(uint64_t code, const std::vector<uint8_t>& bytes) {
        // Every report must be answered with 1, including the ones
        // ShortAndUnknownReportsAreRefused expects to be dropped.
        EXPECT_EQ(receiver.onCopyData(code, bytes.data(), bytes.size()), 1);
    }
};

TEST_F(SystemPageTest, ReportsBeforeThePageExistsAppearWhenItIsFirstShown) {
    send(66, entry("10.0.0.2", "Kitchen"));
    send(66, entry("10.0.0.2", "Kitchen"));
    send(66, entry("10.0.0.3", "Den"));
    send(88, entry("10.0.0.2", "Kitchen"));
    // Position 4000 past size 1000 is expected to show as 100%.
    send(320, client("10.0.0.9", "a.mp3", 1000, 4000, 1));
    send(320, client("10.0.0.9", "gone.mp3", 1000, 10, 0));  // unknown transfer ended: no change

    // The receiver was never linked to the page here, so these rows can only come from the lists
    // when activate runs.
    page.setView(&view);
    page.activate();
    ASSERT_EQ(page.serverRows().size(), 2u);
    EXPECT_EQ(page.serverRows()[0], (ServerRow{"Kitchen", "10.0.0.2"}));
    EXPECT_EQ(page.serverRows()[1], (ServerRow{"Den", "10.0.0.3"}));
    ASSERT_EQ(page.clientRows().size(), 1u);
    EXPECT_EQ(page.clientRows()[0].progress, "100%");
    EXPECT_EQ(page.clientRows()[0].status, "Playing");
}

TEST_F(SystemPageTest, ForwardedReportsKeepRowsAndListsTogether) {
    page.setView(&view);
    page.activate();
    // Linked after activation, so the later reports reach the page as they arrive.
    receiver.setSystemPage(&page);
    view.calls.clear();

    send(66, entry("10.0.0.2", "Kitchen"));
    // The duplicate adds a second row and record, and the removal leaves one (server+0, server+1,
    // server-0 below).
    send(66, entry("10.0.0.2", "Kitchen"));
    send(88, entry("10.0.0.2", "Kitchen"));
    EXPECT_EQ(lists.servers.entries().size(), 1u);
    EXPECT_EQ(page.serverRows().size(), 1u);

    send(320, client("10.0.0.9", "a.mp3", 2000000, 500000, 1));
    send(320, client("10.0.0.9", "b.mp3", 1000, 1, 1));
    send(320, client("10.0.0.9", "a.mp3", 2000000, 1500000, 1));
    ASSERT_EQ(page.clientRows().size(), 2u);
    EXPECT_EQ(page.clientRows()[0].file, "a.mp3");  // the row stays in place
    EXPECT_EQ(page.clientRows()[0].progress, "75%");
    // 2000000 bytes shown as 2.00MB means division by 1,000,000, since 1,048,576 would give
    // 1.91MB. 1500000 of 2000000 gives 75%.
    EXPECT_EQ(page.clientRows()[0].size, "2.00MB");
    EXPECT_EQ(lists.clients.entries().back().file, "a.mp3");  // the record moved to the tail

    // A finished report for a file never seen changes nothing.
    send(320, client("10.0.0.9", "unknown.mp3", 1, 1, 0));
    EXPECT_EQ(page.clientRows().size(), 2u);
    send(320, client("10.0.0.9", "a.mp3", 2000000, 2000000, 0));
    ASSERT_EQ(page.clientRows().size(), 1u);
    EXPECT_EQ(page.clientRows()[0].file, "b.mp3");
    EXPECT_EQ(lists.clients.entries().size(), 1u);

    // The second a.mp3 report gives one client~0, and its end gives one client-0, which shifts
    // b.mp3 to row 0.
    std::vector<std::string> expected = {"server+0", "server+1", "server-0", "client+0",
                                         "client+1", "client~0", "client-0"};
    EXPECT_EQ(view.calls, expected);
}

TEST_F(SystemPageTest, ShortAndUnknownReportsAreRefused) {
    // Each record is one byte short of its size, and 77 is a code the receiver does not take.
    send(66, std::vector<uint8_t>(199, 'x'));
    send(320, std::vector<uint8_t>(2067, 'x'));
    send(77, entry("10.0.0.2", "Kitchen"));
    EXPECT_TRUE(lists.servers.entries().empty());
    EXPECT_TRUE(lists.clients.entries().empty());
}

TEST_F(SystemPageTest, ActivationRecreatesADeletedNameFileWithTheBrandDefault) {
    page.activate();
    // With no name file, activate writes the brand the folder was given.
    EXPECT_EQ(folder.read("ServerName.change"), "TAVRO");
    folder.write("ServerName.change", "Attic");
    page.activate();
    EXPECT_EQ(page.name(), "Attic");
    // A relative path works because the folder made its program folder the current directory.
    std::remove("ServerName.change");
    page.activate();
    EXPECT_EQ(folder.read("ServerName.change"), "TAVRO");
}

TEST_F(SystemPageTest, ApplyRefusesAnInvalidNameAndKeepsTheFile) {
    folder.write("ServerName.change", "Attic");
    page.setView(&view);
    page.activate();
    view.calls.clear();
    // The dot makes the name invalid. The view gets the warning text and then the stored name
    // again, and the start callback is not called.
    EXPECT_FALSE(page.apply("bad.name"));
    EXPECT_EQ(folder.read("ServerName.change"), "Attic");
    EXPECT_EQ(starts, 0);
    std::vector<std::string> expected = {"warn Invalid name", "name Attic"};
    EXPECT_EQ(view.calls, expected);

    // A backslash is accepted. The name is written to the file and triggers exactly one start.
    EXPECT_TRUE(page.apply("Back\\room"));
    EXPECT_EQ(folder.read("ServerName.change"), "Back\\room");
    EXPECT_EQ(page.name(), "Back\\room");
    EXPECT_EQ(starts, 1);
}

TEST_F(SystemPageTest, UpdateIsOffDuringAScanUntilTheRefreshFindsTheCatalogueIdle) {
    page.setView(&view);
    // This global flag is read by the page. At 0 it keeps Update off through activate and a
    // refresh tick. Only the tick after it turns 1 enables Update.
    app::CatalogueIdle = 0;
    page.activate();
    EXPECT_FALSE(page.updateEnabled());
    page.refreshTick();
    EXPECT_FALSE(page.updateEnabled());
    app::CatalogueIdle = 1;
    page.refreshTick();
    EXPECT_TRUE(page.updateEnabled());
    page.activate();
    EXPECT_TRUE(page.updateEnabled());
}

}  // namespace
}  // namespace velloran::shell
