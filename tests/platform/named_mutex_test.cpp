/*
 * Checks the named mutex across its life: a name exists only while some handle to it is open, the
 * last handle leaves at most a ".guard" entry in the mutex directory, ownership is exclusive
 * between handles and recursive within one, threads sharing one handle still exclude each other,
 * and ScopedNamedMutex claims only a name that already exists. Each test runs under its own
 * PlatformRoot, so the mutex directory belongs to that test alone.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dir.h"
#include "platform/paths.h"
#include "platform/support/temp_folder.h"

namespace velloran::platform {
namespace {

using testing::PlatformRoot;

TEST(NamedMutex, ExistsExactlyWhileAHandleIsOpen) {
    PlatformRoot root;
    // The names cover a plain name, slashes, a backslash, a colon, a percent sign, a blank and a
    // 300-character name, and each must work through create and open like a plain one.
    const std::string names[] = {"AVServer", "with/slash\\and:colon %", std::string(300, 'n')};
    for (const std::string& name : names) {
        EXPECT_EQ(NamedMutex::open(name), nullptr);
        // existed starts as true, so the EXPECT_FALSE below can only pass if create wrote false
        // into it.
        bool existed = true;
        auto first = NamedMutex::create(name, &existed);
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(existed);
        auto second = NamedMutex::create(name, &existed);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(existed);
        // Dropping the first handle must not end the name while the second handle is still open.
        first.reset();
        auto opened = NamedMutex::open(name);
        EXPECT_NE(opened, nullptr);  // the second handle still lives
        opened.reset();
        second.reset();
        EXPECT_EQ(NamedMutex::open(name), nullptr);
        // Once every handle is gone, the same name counts as new again; this handle closes when
        // the loop body ends.
        first = NamedMutex::create(name, &existed);
        EXPECT_FALSE(existed);
    }
    EXPECT_EQ(NamedMutex::open("avserver"), nullptr);  // names keep their letter case
}

TEST(NamedMutex, LastHandleLeavesNoFilesBehind) {
    PlatformRoot root;
    {
        auto a = NamedMutex::create("DBSYNICMUTEX", nullptr);
        auto b = NamedMutex::open("DBSYNICMUTEX");
        ASSERT_TRUE(a && b);
        // b still owns the mutex when both handles close, so closing an owning handle must also
        // leave no files behind.
        ASSERT_TRUE(b->wait());
    }
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listDirectory(mutexDirectory(), entries));
    // Only ".guard" may remain; an empty directory passes as well.
    for (const auto& e : entries) EXPECT_EQ(e.name, ".guard");
}

TEST(NamedMutex, OwnershipIsExclusiveBetweenHandlesAndRecursiveWithinOne) {
    PlatformRoot root;
    auto a = NamedMutex::create("ThreadMutex", nullptr);
    auto b = NamedMutex::open("ThreadMutex");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->wait());
    EXPECT_TRUE(a->owned());
    EXPECT_FALSE(b->tryWait());
    // The owner may claim again without blocking, so it now needs two releases before b can claim.
    ASSERT_TRUE(a->tryWait());  // a second claim by the owner
    a->release();
    EXPECT_FALSE(b->tryWait());
    a->release();
    EXPECT_FALSE(a->owned());
    EXPECT_TRUE(b->tryWait());
    b->release();
    b->release();  // more releases than claims are ignored
    EXPECT_TRUE(a->tryWait());
}

TEST(NamedMutex, ThreadsSharingOneHandleExcludeEachOther) {
    PlatformRoot root;
    auto handle = NamedMutex::create("ThreadMutex", nullptr);
    ASSERT_TRUE(handle && handle->wait());
    std::atomic<bool> otherOwns{false};
    std::atomic<bool> triedFirst{false};
    std::thread other([&] {
        // This runs on another thread with the same handle, yet the claim fails, so ownership
        // belongs to the thread and not to the handle.
        triedFirst = !handle->tryWait();
        // A release from a thread that does not own the mutex must leave the main thread's claim
        // in place.
        handle->release();  // not the owner: ignored
        handle->wait();
        otherOwns = true;
        handle->release();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for at most 5 seconds until the other thread has made its first try.
    while (!triedFirst && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(triedFirst);
    // The 20 ms give the other thread time to get past wait wrongly, which the next check would
    // catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherOwns);
    // Only this release lets the other thread's wait return.
    handle->release();
    other.join();
    EXPECT_TRUE(otherOwns);
}

TEST(NamedMutex, ScopedMutexRunsWithoutAMissingName) {
    PlatformRoot root;
    {
        // No handle holds this name yet, so the scope runs its body without holding the mutex.
        ScopedNamedMutex scope("DBSYNICMUTEX");
        EXPECT_FALSE(scope.held());
    }
    auto handle = NamedMutex::create("DBSYNICMUTEX", nullptr);
    {
        ScopedNamedMutex scope("DBSYNICMUTEX");
        EXPECT_TRUE(scope.held());
        // The scope holds the mutex through its own handle, so the test's handle cannot claim it
        // until the scope ends.
        EXPECT_FALSE(handle->tryWait());
    }
    EXPECT_TRUE(handle->tryWait());
}

}  // namespace
}  // namespace velloran::platform
