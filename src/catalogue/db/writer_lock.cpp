#include "catalogue/db/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace velloran::catalogue::db {

namespace {

// The process's hold. Within the process the jobs and the watcher already
// take turns (a job stops the watcher, one job at a time), so the threads of
// one process share the hold: the first takes the file lock, the last
// releases it.
std::mutex holdMutex;
int holders = 0;  // guarded by holdMutex
int lockFd = -1;  // guarded by holdMutex

// One attempt; true when the process holds the file lock now.
bool tryHold(bool& failed) {
    std::lock_guard guard(holdMutex);
    if (holders > 0) {
        ++holders;
        return true;
    }
    int fd = ::open(kWriterLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        failed = true;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) failed = true;
        ::close(fd);
        return false;
    }
    lockFd = fd;
    holders = 1;
    return true;
}

}  // namespace

WriterLock::WriterLock(const std::function<void()>& waiting, const std::function<bool()>& stop) {
    bool told = false;
    for (;;) {
        bool failed = false;
        if (tryHold(failed)) {
            held_ = true;
            return;
        }
        if (failed || (stop && stop())) return;
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WriterLock::~WriterLock() {
    if (!held_) return;
    std::lock_guard guard(holdMutex);
    if (--holders == 0) {
        ::close(lockFd);  // releases the flock
        lockFd = -1;
    }
}

}  // namespace velloran::catalogue::db
