/*
 * Checks that WriteQueue runs pushed operations one at a time, in push order, on a single worker
 * thread other than the caller's. It also checks that the queue finishes what is left when
 * destroyed and carries on after an operation throws.
 */
#include "catalogue/scan/write_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velloran::catalogue::scan {
namespace {

TEST(WriteQueue, RunsEveryOperationInOrderOnOneThread) {
    std::vector<int> seen;
    std::thread::id writer;
    std::atomic<bool> otherThread{false};
    {
        WriteQueue queue(8);  // a small capacity makes the pusher wait
        for (int i = 0; i < 500; ++i) {
            queue.push([&, i] {
                if (writer == std::thread::id()) writer = std::this_thread::get_id();
                if (writer != std::this_thread::get_id()) otherThread = true;
                seen.push_back(i);
            });
            // Every hundredth i (0, 100, up to 400) adds three -1 entries through pushAll, which
            // leaves group empty: 500 + 5 × 3 = 515 after drain.
            if (i % 100 == 0) {
                std::vector<std::function<void()>> group;
                for (int k = 0; k < 3; ++k) group.push_back([&seen] { seen.push_back(-1); });
                queue.pushAll(group);
                EXPECT_TRUE(group.empty());
            }
        }
        queue.drain();
        EXPECT_EQ(seen.size(), 515u);
        queue.push([&seen] { seen.push_back(1000); });
    }  // the destructor runs what is left
    ASSERT_EQ(seen.size(), 516u);
    EXPECT_EQ(seen.back(), 1000);
    std::vector<int> order;
    for (int v : seen) {
        if (v >= 0 && v < 1000) order.push_back(v);
    }
    // The 500 numbered operations must come out in push order, whatever the groups interleaved.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(otherThread.load());
    EXPECT_NE(writer, std::this_thread::get_id());
}

TEST(WriteQueue, AnOperationThatThrowsDoesNotStopTheOthers) {
    int ran = 0;
    {
        WriteQueue queue;
        // The test expects the throw not to escape the queue, so the second operation still runs
        // before the destructor returns.
        queue.push([] { throw 1; });
        queue.push([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace velloran::catalogue::scan
