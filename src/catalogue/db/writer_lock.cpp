#include "catalogue/db/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace velloran::catalogue::db {

namespace {

// The process's hold: one thread at a time, re-entrant on that thread.
std::recursive_mutex& processMutex() {
    static std::recursive_mutex m;
    return m;
}
int depth = 0;    // guarded by processMutex()
int lockFd = -1;  // guarded by processMutex()

}  // namespace

WriterLock::WriterLock(const std::function<void()>& waiting, const std::function<bool()>& stop) {
    std::unique_lock<std::recursive_mutex> process(processMutex(), std::defer_lock);
    // Another thread of this process may hold it: wait for it the same way.
    bool told = false;
    while (!process.try_lock()) {
        if (stop && stop()) return;
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (depth == 0) {
        int fd = ::open(kWriterLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;  // `process` unlocks
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(fd);
                return;
            }
            if (stop && stop()) {
                ::close(fd);
                return;
            }
            if (!told && waiting) waiting();
            told = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        lockFd = fd;
    }
    ++depth;
    held_ = true;
    process.release();  // unlocked by the destructor
}

WriterLock::~WriterLock() {
    if (!held_) return;
    if (--depth == 0) {
        ::close(lockFd);  // releases the flock
        lockFd = -1;
    }
    processMutex().unlock();
}

}  // namespace velloran::catalogue::db
