/*
 * Checks the window bus: endpoints are created with a title, a class and child windows, and are
 * found by title and class, where letter case does not matter and the newest match wins. Messages
 * are posted or sent with a result, and the endpoint's fd becomes readable while messages wait for
 * an event loop. Sends give up after their timeout without spoiling later sends, stop ends run
 * from any thread, and the bus still works below a very long root path. Answering runs a receiver
 * on its own thread so that the test thread can make the blocking send calls.
 */
#include "platform/window_bus.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

#include "platform/paths.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::PlatformRoot;

// A receiver answering on its own thread, for the tests whose sender is
// the test itself.
struct Answering {
    std::unique_ptr<WindowEndpoint> endpoint;
    // Only the loop thread appends to seen; the test reads it after finish has joined that thread.
    std::vector<WindowMessage> seen;
    std::thread loop;
    explicit Answering(std::unique_ptr<WindowEndpoint> e) : endpoint(std::move(e)) {
        loop = std::thread([this] {
            endpoint->run([this](const WindowMessage& m) -> int64_t {
                seen.push_back(m);
                // The answer encodes wParam and the child index: the window itself has child -1,
                // so wParam 21 gives 42, while child 0 with wParam 1 gives 2 + 1000 = 1002.
                return static_cast<int64_t>(m.wParam) * 2 + (m.child + 1) * 1000;
            });
        });
    }
    ~Answering() { finish(); }
    // Safe to call twice: after the join the thread is no longer joinable, so the destructor does
    // nothing more.
    void finish() {
        if (!loop.joinable()) return;
        endpoint->stop();
        loop.join();
    }
};

TEST(WindowBus, FindsByTitleAndClassAndChildren) {
    PlatformRoot root;
    auto server = WindowEndpoint::create("AV VararAderav", "ServerClass",
                                         {{"Button", "OK"}, {"Static", "Ready"}});
    auto other = WindowEndpoint::create("Content Aggregation", "OtherClass");
    ASSERT_TRUE(server && other);
    // An empty class matches any class, and the title is compared without regard to case.
    const auto found = findWindow("", "av vararaderav");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, server->ref());
    EXPECT_EQ(found->title, "AV VararAderav");
    EXPECT_TRUE(findWindow("serverclass", "AV VararAderav"));
    EXPECT_FALSE(findWindow("OtherClass", "AV VararAderav"));
    EXPECT_FALSE(findWindow("", "AV Vararaderav2"));
    // An empty title with a class finds a window by its class alone.
    EXPECT_EQ(findWindow("OtherClass", ""), other->ref());

    // The child's class is also matched without regard to case.
    const auto ready = findChildWindow(*found, "STATIC");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->title, "Ready");
    EXPECT_TRUE(findChildWindow(*found, "Button", "ok"));
    EXPECT_FALSE(findChildWindow(*found, "Button", "Cancel"));
    EXPECT_FALSE(findChildWindow(*found, "Edit"));
    // With an exact text, an empty one finds only a child without text.
    auto popup = WindowEndpoint::create("Vararaderav", "#32770", {{"Static", "x"}, {"Static", ""}});
    ASSERT_TRUE(popup);
    // A child's id is the parent's id plus "#" and its index; with exact text, the empty text
    // matches only the second child, "#1".
    EXPECT_EQ(findChildWindowWithText(popup->ref(), "static", "")->id, popup->ref().id + "#1");
    EXPECT_EQ(findChildWindowWithText(popup->ref(), "Static", "X")->id, popup->ref().id + "#0");
    // Without a text, the first child of the class is found.
    EXPECT_EQ(findChildWindow(popup->ref(), "Static")->id, popup->ref().id + "#0");
    // Every child of the server has text, so no child matches an empty text.
    EXPECT_FALSE(findChildWindowWithText(*found, "Button", ""));
    EXPECT_TRUE(isWindow(*ready));

    // A new title takes effect at once, and the old title no longer matches.
    server->setTitle("Renamed");
    EXPECT_FALSE(findWindow("", "AV VararAderav"));
    EXPECT_EQ(findWindow("", "renamed"), server->ref());

    const WindowRef gone = server->ref();
    // Destroying the endpoint removes the window and its children, so old refs fail isWindow and
    // posts to them fail.
    server.reset();
    EXPECT_FALSE(findWindow("", "Renamed"));
    EXPECT_FALSE(isWindow(gone));
    EXPECT_FALSE(isWindow(*ready));
    EXPECT_FALSE(postMessage(gone, WM_USER, 0, 0));
    // An id that climbs out with ".." is not taken as a window.
    EXPECT_FALSE(isWindow(WindowRef{"../../etc", "", ""}));
    EXPECT_FALSE(postMessage(WindowRef{"../../etc", "", ""}, WM_USER, 0, 0));
}

TEST(WindowBus, TheNewestOfTwoSameTitledWindowsIsFound) {
    PlatformRoot root;
    auto older = WindowEndpoint::create("Twin", "C");
    auto newer = WindowEndpoint::create("Twin", "C");
    ASSERT_TRUE(older && newer);
    // The window created last wins; once it is gone, the older one is found again.
    EXPECT_EQ(findWindow("", "Twin"), newer->ref());
    newer.reset();
    EXPECT_EQ(findWindow("", "Twin"), older->ref());
}

TEST(WindowBus, FdSignalsPendingMessagesForAnEventLoop) {
    PlatformRoot root;
    auto endpoint = WindowEndpoint::create("Panel", "C");
    ASSERT_TRUE(endpoint);
    const WindowRef ref = endpoint->ref();
    pollfd p{endpoint->fd(), POLLIN, 0};
    // The fd is not readable while nothing is waiting.
    EXPECT_EQ(poll(&p, 1, 0), 0);
    // With nothing waiting, dispatchPending handles no message and returns 0.
    EXPECT_EQ(endpoint->dispatchPending([](const WindowMessage&) { return 0; }), 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(postMessage(ref, 0x1A0B, i, 0));
    std::vector<uint64_t> got;
    const auto handler = [&](const WindowMessage& m) -> int64_t {
        got.push_back(m.wParam);
        return 0;
    };
    // Loops because the posts may become readable in more than one batch.
    while (got.size() < 3) {
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        endpoint->dispatchPending(handler);
    }
    // Posted messages arrive in the order they were sent.
    EXPECT_EQ(got, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(poll(&p, 1, 0), 0);
    // With nothing waiting, dispatchOne returns false once its 10 ms have passed.
    EXPECT_FALSE(endpoint->dispatchOne(handler, std::chrono::milliseconds(10)));
}

TEST(WindowBus, SendWaitsForTheResultAndChildrenAreAddressed) {
    PlatformRoot root;
    Answering receiver(WindowEndpoint::create("Receiver", "C", {{"Edit", ""}}));
    const WindowRef ref = receiver.endpoint->ref();
    // The handler answers 21 * 2 plus 0 for the window itself, which is 42.
    EXPECT_EQ(sendMessage(ref, WM_USER + 5, 21, 0), 42);
    const auto child = findChildWindow(ref, "Edit");
    ASSERT_TRUE(child);
    EXPECT_EQ(sendMessage(*child, WM_USER + 5, 1, 0), 1002);
    const std::string text(3000, 'z');
    // The 3000 bytes travel with the message, and the answer is 4 * 2 = 8, since the first number
    // is the wParam and 9 becomes copyDataId.
    EXPECT_EQ(sendCopyData(ref, 4, 9, text.data(), text.size()), 8);
    // A null pointer with length 0 is allowed and arrives as empty data.
    EXPECT_EQ(sendCopyData(ref, 4, 9, nullptr, 0), 8);
    // Joins the loop so that seen can be read without a race.
    receiver.finish();
    // Two sends and two copy-data sends give four messages; index 1 is the one sent to the child.
    ASSERT_EQ(receiver.seen.size(), 4u);
    EXPECT_EQ(receiver.seen[1].child, 0);
    EXPECT_EQ(receiver.seen[2].msg, WM_COPYDATA);
    EXPECT_EQ(receiver.seen[2].copyDataId, 9u);
    EXPECT_EQ(std::string(receiver.seen[2].data.begin(), receiver.seen[2].data.end()), text);
    EXPECT_TRUE(receiver.seen[3].data.empty());
}

TEST(WindowBus, SendGivesUpAfterItsTimeoutAndTheConnectionRecovers) {
    PlatformRoot root;
    auto endpoint = WindowEndpoint::create("Busy", "C");
    ASSERT_TRUE(endpoint);
    const WindowRef ref = endpoint->ref();
    // Nobody dispatches: the send times out.
    EXPECT_EQ(sendMessage(ref, WM_USER, 1, 0, std::chrono::milliseconds(50)), std::nullopt);
    // The answer 5 goes to a sender that has already given up; the next send must get its own
    // answer 6, not this stale one.
    endpoint->dispatchPending([](const WindowMessage&) { return 5; });  // the late answer is lost
    std::thread answer([&] {
        // Waits up to 10 seconds for the second send to arrive.
        endpoint->dispatchOne([](const WindowMessage&) { return 6; }, std::chrono::seconds(10));
    });
    EXPECT_EQ(sendMessage(ref, WM_USER, 2, 0, std::chrono::seconds(5)), 6);
    answer.join();
}

TEST(WindowBus, StopEndsRunFromAnotherThread) {
    PlatformRoot root;
    auto endpoint = WindowEndpoint::create("Loop", "C");
    ASSERT_TRUE(endpoint);
    // A stop before run is remembered, so this run returns at once instead of blocking.
    endpoint->stop();  // before run(): the next run returns at once
    endpoint->run([](const WindowMessage&) { return 0; });
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        endpoint->stop();
    });
    endpoint->run([](const WindowMessage&) { return 0; });
    stopper.join();
}

TEST(WindowBus, WorksBelowARootWithAVeryLongPath) {
    PlatformRoot root;
    // The root is moved 121 characters deeper, into a folder below the test's own folder.
    const std::string deep = root.path() + "/" + std::string(120, 'd');
    // This is set after PlatformRoot has saved the old value, so its destructor still restores
    // that value, and the deep folder is removed along with root.
    setenv("VELLORAN_PLATFORM_ROOT", deep.c_str(), 1);
    Answering receiver(WindowEndpoint::create("Deep", "C"));
    const auto found = findWindow("", "Deep");
    ASSERT_TRUE(found);
    // wParam 3 on the window itself gives 3 * 2 = 6.
    EXPECT_EQ(sendMessage(*found, WM_USER, 3, 0), 6);
}

}  // namespace
}  // namespace velloran::platform
