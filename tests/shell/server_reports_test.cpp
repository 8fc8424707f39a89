// The server's reports as the real stand-in sends them, received by a main
// window registered under the language file's title.
#include "shell/server_reports.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/window_bus.h"
#include "shell/client_row.h"
#include "shell/support/program_folder.h"
#include "shell/support/stand_in.h"
#include "shell/system_page.h"

namespace velloran::shell {
namespace {

using namespace std::chrono_literals;

// Counts each report the receiver turns away; the id and length it is passed are ignored.
struct Counting : ServerReportObserver {
    int refusedCount = 0;
    void refused(uint64_t, size_t) override { ++refusedCount; }
};

// Runs the stand-in with `args` and dispatches the main window's messages
// into `receiver` until it ends.
void receiveFromStandIn(const testing::ProgramFolder& folder, ServerReportReceiver& receiver,
                        const std::vector<std::string>& args) {
    auto window = platform::WindowEndpoint::create(folder.panelTitle(), "VelloranMainWindow");
    ASSERT_TRUE(window);
    std::vector<std::string> all = {"--report-only"};
    all.insert(all.end(), args.begin(), args.end());
    auto standIn = testing::startStandIn(all);
    ASSERT_TRUE(standIn);
    // Only WM_COPYDATA goes to the receiver, and its result becomes the reply; every other message
    // is answered with 0.
    auto handler = [&](const platform::WindowMessage& m) -> int64_t {
        if (m.msg != platform::WM_COPYDATA) return 0;
        return receiver.onCopyData(m.wParam, m.data.data(), m.data.size());
    };
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (standIn->running() && std::chrono::steady_clock::now() < deadline)
        window->dispatchOne(handler, 50ms);
    window->dispatchPending(handler);
    EXPECT_EQ(standIn->wait(1s), 0);
}

// Kitchen is announced twice and Den once; the departure of "kitchen" removes the first Kitchen,
// which leaves Kitchen then Den. The first client's position of 9000000 is cut to its size, so it
// shows 100%. The second client has state 0 and is unknown, so it changes nothing. The two --raw
// reports are the two refusals counted.
TEST(ServerReportsFromTheStandIn, ListsFollowTheReports) {
    testing::ProgramFolder folder;
    ServerReportLists lists;
    Counting counting;
    ServerReportReceiver receiver(lists, &counting);
    receiveFromStandIn(
        folder, receiver,
        {"--announce", "10.0.0.2", "Kitchen", "--announce", "10.0.0.2", "Kitchen",
         "--announce", "10.0.0.3", "Den",     "--gone",     "10.0.0.2", "kitchen",
         "--client",   "10.0.0.9", "2000000", "9000000",    "1",        "Caf\xc3\xa9.mp3",
         "--client",   "10.0.0.9", "100",     "1",          "0",        "unknown.mp3",
         "--raw",      "66",       "150",     "--raw",      "320",      "2067"});

    ASSERT_EQ(lists.servers.entries().size(), 2u);
    EXPECT_EQ(lists.servers.entries()[0], (ServerListEntry{"10.0.0.2", "Kitchen"}));
    EXPECT_EQ(lists.servers.entries()[1], (ServerListEntry{"10.0.0.3", "Den"}));
    ASSERT_EQ(lists.clients.entries().size(), 1u);
    ClientRowTexts row = clientRowTexts(lists.clients.entries()[0]);
    EXPECT_EQ(row.file, "Caf\xc3\xa9.mp3");
    EXPECT_EQ(row.size, "2.00MB");
    EXPECT_EQ(row.progress, "100%");
    EXPECT_EQ(row.status, "Playing");
    EXPECT_EQ(counting.refusedCount, 2);
}

TEST(ServerReportsFromTheStandIn, AReplayedTransferEndsWithItsRowRemoved) {
    testing::ProgramFolder folder;
    ServerReportLists lists;
    ServerReportReceiver receiver(lists);
    SystemPage page(lists, {});
    page.activate();
    // Once the page is attached, the receiver passes changes to the client list on to it, and the
    // page reports each row change to its view.
    receiver.setSystemPage(&page);
    struct Rows : SystemPageView {
        int updates = 0;
        void clientRowUpdated(size_t) override { ++updates; }
    } view;
    page.setView(&view);
    receiveFromStandIn(folder, receiver, {"--transfer", "10.0.0.9", "4000000", "4", "movie.avi"});
    // After the updates, the transfer's ending status removes the row from the page and the entry
    // from the list.
    EXPECT_EQ(view.updates, 3);  // one row, appended once and updated three times
    EXPECT_TRUE(page.clientRows().empty());
    EXPECT_TRUE(lists.clients.entries().empty());
}

}  // namespace
}  // namespace velloran::shell
