// Named mutexes that work across processes and threads, in place of
// CreateMutex / OpenMutex / WaitForSingleObject / ReleaseMutex.
//
// - A name "exists" exactly while some live handle (in any process) is open
//   on it; a process that dies closes its handles.
// - Ownership is exclusive between handles: wait() blocks until no other
//   handle owns the mutex. A holder that dies releases it, and the next
//   waiter gets it.
// - Handles live below mutexDirectory() (so VELLORAN_PLATFORM_ROOT separates
//   test runs).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velloran::platform {

class NamedMutex {
  public:
    // CreateMutex (unowned). *alreadyExisted tells whether another live
    // handle was open on the name. nullptr when the mutex cannot be created.
    static std::unique_ptr<NamedMutex> create(const std::string& name, bool* alreadyExisted);
    // OpenMutex: nullptr when no live handle exists on the name.
    static std::unique_ptr<NamedMutex> open(const std::string& name);

    ~NamedMutex();  // releases (when owned) and closes
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Ownership belongs to the thread that waited, and is recursive: each
    // successful wait() or tryWait() takes one release(). Another thread that
    // waits on the same handle blocks like a waiter on another handle.
    bool wait();  // blocks without a time-out; true once owned
    bool tryWait();
    void release();                        // by the owning thread; ignored from any other
    bool owned() const { return owned_; }  // by some thread through this handle
    const std::string& name() const { return name_; }

  private:
    NamedMutex(std::string name, int existsFd, int lockFd);
    bool acquire(bool block);
    std::string name_;
    std::string folder_;  // mutexDirectory() when the handle was opened
    int existsFd_;
    int lockFd_;
    std::atomic<bool> owned_ = false;
    std::mutex gate_;  // guards owner_ and count_ between threads of this handle
    std::condition_variable freed_;
    std::thread::id owner_;
    int count_ = 0;
};

// Owns a mutex for a scope: opens it by name and waits; when no handle exists,
// the scope runs without it (as callers of OpenMutex do when it fails).
class ScopedNamedMutex {
  public:
    explicit ScopedNamedMutex(const std::string& name);
    ~ScopedNamedMutex();
    bool held() const { return mutex_ != nullptr; }

  private:
    std::unique_ptr<NamedMutex> mutex_;
};

}  // namespace velloran::platform
