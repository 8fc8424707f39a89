// The platform's cross-process promises, checked with real second processes
// (helpers/platform_helper.cpp).
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/support/polling.h"
#include "platform/support/temp_folder.h"
#include "platform/window_bus.h"

namespace velloran::platform {
namespace {

using testing::helperCommand;
using testing::PlatformRoot;
using testing::TempFolder;
using testing::waitForFile;
using testing::waitUntil;

// Starts the helper binary with the given arguments; a failed start is recorded as a failure but
// null is still returned, so callers check it.
std::unique_ptr<Process> helper(const std::string& arguments) {
    auto process = Process::start(helperCommand() + " " + arguments);
    EXPECT_NE(process, nullptr) << arguments;
    return process;
}

// Ends a helper that sleeps until killed, whatever the test's outcome.
struct Killer {
    // Not owned: the test's unique_ptr keeps the Process alive, and the Killer is declared after
    // it so it is destroyed first.
    Process* process;
    ~Killer() {
        // Only a helper still running is terminated.
        if (process && process->running()) process->terminate(1);
    }
};

TEST(MultiProcess, TwoProcessesContendForAMutex) {
    PlatformRoot root;
    // The test holds the name before either helper starts, since mutex-count only opens it.
    auto mutex = NamedMutex::create("Counter", nullptr);
    ASSERT_NE(mutex, nullptr);
    const std::string counter = root.file("counter");
    ASSERT_TRUE(writeFileAtomic(counter, "0"));
    // Each helper does 150 read-increment-write rounds; the path is quoted in case it holds
    // spaces.
    auto first = helper("mutex-count Counter \"" + counter + "\" 150");
    auto second = helper("mutex-count Counter \"" + counter + "\" 150");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(second->wait(std::chrono::seconds(60)), 0);
    std::string total;
    ASSERT_TRUE(readFile(counter, total));
    EXPECT_EQ(total, "300");  // no increment was lost between the processes
}

TEST(MultiProcess, AKilledHolderHandsTheMutexToTheWaiter) {
    PlatformRoot root;
    TempFolder holderDir, waiterDir;
    auto holder = helper("mutex-hold DBSYNICMUTEX \"" + holderDir.path() + "\"");
    ASSERT_TRUE(holder);
    Killer killHolder{holder.get()};
    // waitForFile blocks until the helper reports, so the holder owns the mutex before the waiter
    // starts.
    ASSERT_EQ(waitForFile(holderDir.file("owned")), "1");
    auto waiter = helper("mutex-wait DBSYNICMUTEX \"" + waiterDir.path() + "\"");
    ASSERT_TRUE(waiter);
    Killer killWaiter{waiter.get()};
    ASSERT_EQ(waitForFile(waiterDir.file("waiting")), "1");
    // The waiter is waiting but must not have the mutex while the holder lives.
    EXPECT_FALSE(fileExists(waiterDir.file("owned")));
    // Killing the holder must hand the mutex to the waiter; exitCode gives back the code passed to
    // terminate.
    ASSERT_TRUE(holder->terminate(33));
    EXPECT_EQ(holder->exitCode(), 33);
    EXPECT_EQ(waitForFile(waiterDir.file("owned")), "1");
    EXPECT_EQ(waiter->wait(std::chrono::seconds(10)), 0);
    // Nobody holds the name any more: it no longer exists.
    EXPECT_EQ(NamedMutex::open("DBSYNICMUTEX"), nullptr);
}

TEST(MultiProcess, AlreadyExistsWhileTheFirstProcessLivesAndNotAfter) {
    PlatformRoot root;
    TempFolder firstDir, secondDir;
    auto first = helper("mutex-create AVServer \"" + firstDir.path() + "\"");
    ASSERT_TRUE(first);
    Killer killFirst{first.get()};
    // 0 means the first helper created the name itself.
    ASSERT_EQ(waitForFile(firstDir.file("created")), "0");
    auto second = helper("mutex-create AVServer \"" + secondDir.path() + "\"");
    ASSERT_TRUE(second);
    Killer killSecond{second.get()};
    // While the first helper lives, the name already exists for the second.
    EXPECT_EQ(waitForFile(secondDir.file("created")), "1");
    // The first helper still holds the name, so this process sees it as existing.
    second->terminate(33);
    bool existed = false;
    {
        auto mine = NamedMutex::create("AVServer", &existed);
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(existed);
    }
    // With the first helper gone and the local handle released, creating the name makes it anew.
    first->terminate(33);
    auto mine = NamedMutex::create("AVServer", &existed);
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(existed);
}

TEST(MultiProcess, MessagesFromAnotherProcessArriveInOrderAndWhole) {
    PlatformRoot root;
    TempFolder dir;
    // The endpoint lives in this process; the sender looks it up by the title in lower case, so
    // title lookup must ignore case.
    auto endpoint = WindowEndpoint::create("AV VararAderav", "VararAderavClass");
    ASSERT_NE(endpoint, nullptr);
    auto sender = helper("bus-sender \"av vararaderav\" \"" + dir.path() + "\"");
    ASSERT_TRUE(sender);
    Killer killSender{sender.get()};
    std::vector<uint64_t> posted;
    std::vector<std::vector<uint8_t>> records;
    bool inOrder = true;
    const auto handler = [&](const WindowMessage& m) -> int64_t {
        if (m.msg == WM_USER + 1) {
            // Each post carries i and -i, so a mismatch, or a send where a post was made, clears
            // the flag.
            inOrder = inOrder && !m.isSend && m.lParam == -static_cast<int64_t>(m.wParam);
            posted.push_back(m.wParam);
            return 0;
        }
        if (m.msg == WM_COPYDATA && m.isSend && m.wParam == 77 && m.copyDataId == 0x7465) {
            records.push_back(m.data);
            // The reply depends on the size, so the sender's result file shows each reply reached
            // the right send.
            return 4660 + static_cast<int64_t>(m.data.size());
        }
        return -1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Dispatches one message at a time, waiting up to 100 ms each, until both copies arrived or 20
    // seconds pass.
    while (records.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        endpoint->dispatchOne(handler, std::chrono::milliseconds(100));
    }
    ASSERT_EQ(posted.size(), 1000u);
    // All 1,000 posts arrive, in the order sent.
    for (uint64_t i = 0; i < posted.size(); ++i) ASSERT_EQ(posted[i], i);
    EXPECT_TRUE(inOrder);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& bytes : records) {
        ASSERT_TRUE(bytes.size() == 200 || bytes.size() == 2068);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // byte i must be (i * 7 + size) masked to 8 bits, the helper's record pattern, so a
            // lost or shifted byte shows.
            ASSERT_EQ(bytes[i], static_cast<uint8_t>((i * 7 + bytes.size()) & 0xFF)) << i;
        }
    }
    EXPECT_EQ(sender->wait(std::chrono::seconds(10)), 0);
    // 4660 + 200 = 4860 and 4660 + 2068 = 6728, the two replies in send order.
    EXPECT_EQ(waitForFile(dir.file("result")), "4860\n6728\n");
}

TEST(MultiProcess, AKilledReceiversWindowIsNoLongerFound) {
    PlatformRoot root;
    TempFolder dir;
    auto receiver = helper("bus-receiver \"Content Aggregation\" \"" + dir.path() + "\"");
    ASSERT_TRUE(receiver);
    Killer killReceiver{receiver.get()};
    // The helper writes its window id once the window is registered.
    const std::string id = waitForFile(dir.file("ready"));
    ASSERT_FALSE(id.empty());
    const auto window = findWindow("", "Content Aggregation");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->id, id);
    EXPECT_EQ(sendMessage(*window, WM_USER + 7, 1, 2), 42);
    // The child is found with class and name in another case than registered.
    const auto child = findChildWindow(*window, "static", "STATUS");
    ASSERT_TRUE(child);
    EXPECT_EQ(sendMessage(*child, WM_USER + 7, 1, 2), 42);
    EXPECT_TRUE(postMessage(*window, WM_USER, 0, 0));

    ASSERT_TRUE(receiver->terminate(33));
    // Once the process is killed, lookups no longer find the window, and posts and sends to the
    // old reference fail, the send within its two-second limit.
    EXPECT_EQ(findWindow("", "Content Aggregation"), std::nullopt);
    EXPECT_FALSE(isWindow(*window));
    EXPECT_FALSE(postMessage(*window, WM_USER, 0, 0));
    EXPECT_EQ(sendMessage(*window, WM_USER, 0, 0, std::chrono::seconds(2)), std::nullopt);
    // Its stale endpoint files were cleaned up.
    EXPECT_FALSE(fileExists(busDirectory() + "/" + id + ".win"));
    EXPECT_FALSE(fileExists(busDirectory() + "/" + id + ".sock"));
}

TEST(MultiProcess, WmQuitEndsAReceiversLoop) {
    PlatformRoot root;
    TempFolder dir;
    auto receiver = helper("bus-receiver Quitter \"" + dir.path() + "\"");
    ASSERT_TRUE(receiver);
    Killer killReceiver{receiver.get()};
    ASSERT_FALSE(waitForFile(dir.file("ready")).empty());
    const auto window = findWindow("", "Quitter");
    ASSERT_TRUE(window);
    // WM_QUIT ends the helper's run loop, so it exits with 0.
    EXPECT_TRUE(postMessage(*window, WM_QUIT, 0, 0));
    EXPECT_EQ(receiver->wait(std::chrono::seconds(10)), 0);
    EXPECT_EQ(findWindow("", "Quitter"), std::nullopt);  // unregistered on the way out
}

TEST(MultiProcess, RegistryWritesOfSeveralProcessesAllPersist) {
    PlatformRoot root;
    // Two processes write 25 values each under the same key at once.
    auto a = helper("reg-set A 25");
    auto b = helper("reg-set B 25");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(b->wait(std::chrono::seconds(60)), 0);
    for (uint32_t i = 0; i < 25; ++i) {
        // The key path is given in lower case, so key lookup must ignore case; every value of both
        // writers must be there.
        EXPECT_EQ(regGetDword(Hive::CurrentUser, "shared\\key", "A" + std::to_string(i)), i);
        EXPECT_EQ(regGetDword(Hive::CurrentUser, "shared\\key", "B" + std::to_string(i)), i);
    }
}

}  // namespace
}  // namespace velloran::platform
