// One writer of a program folder's catalogue at a time, across programs: a
// scan job, a change the watcher applies, or a command of velloran-cli holds
// this lock from the moment it touches the working copy "./rereva.dll" until
// its publish to "./ares.dll" is done. Two programs that shared the working
// copy without it would publish each other's half-done work.
//
// The lock is an flock() on "./catalogue.lock" in the program folder, held by
// the process: the threads of one process share it (their jobs and watcher
// already take turns), and a command that holds it runs its scan job, which
// takes it again. A process that dies releases it.
#pragma once

#include <chrono>
#include <functional>

namespace velloran::catalogue::db {

inline constexpr char kWriterLockFile[] = "./catalogue.lock";

class WriterLock {
  public:
    // Waits for the lock. `waiting` (may be empty) is called once when
    // another program holds it, before the wait; `stop` (may be empty) is
    // asked every 50 ms while waiting and gives up when it returns true.
    explicit WriterLock(const std::function<void()>& waiting = {},
                        const std::function<bool()>& stop = {});
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // False when the wait was given up (or the lock file cannot be made):
    // the caller must not write then.
    bool held() const { return held_; }

  private:
    bool held_ = false;
};

}  // namespace velloran::catalogue::db
