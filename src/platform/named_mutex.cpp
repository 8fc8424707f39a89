#include "platform/named_mutex.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"

// How a named mutex is kept between processes.
//
// Each name has two files in mutexDirectory():
//   <name>.exists  every open handle holds a shared flock on it, so "does a
//                  live handle exist" is "can an exclusive flock be had";
//   <name>.lock    ownership is an exclusive flock on it, taken through the
//                  handle's own open file description.
// The kernel drops the flocks of a process that dies, so both "exists" and
// ownership follow the live handles and a dead holder never blocks a waiter.
//
// Probing "exists" needs a short exclusive flock, and flock's conversion
// from exclusive to shared is not atomic; every create, open and close of a
// handle therefore runs under one guard lock (".guard") for the folder. The
// guard also makes it safe to delete a name's files when its last handle
// closes: nobody can be between opening the files and locking them.

namespace velloran::platform {

namespace {

int flockRetry(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

class FolderGuard {
  public:
    explicit FolderGuard(const std::string& folder) {
        fd_ = ::open(joinPath(folder, ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && flockRetry(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderGuard() {
        if (fd_ >= 0) ::close(fd_);  // drops the lock
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Names may hold any character (the original platform allows all but '\');
// file names get letters, digits, '-' and '_' as they are and %XX for the
// rest. Very long names keep a readable head and a hash of the whole.
std::string fileStem(const std::string& name) {
    std::string stem;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            stem += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            stem += hex;
        }
    }
    if (stem.size() > 200) {
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
        stem = stem.substr(0, 150) + tail;
    }
    return stem;
}

struct NameFiles {
    std::string exists;
    std::string lock;
};

NameFiles filesOf(const std::string& folder, const std::string& name) {
    const std::string stem = joinPath(folder, fileStem(name));
    return {stem + ".exists", stem + ".lock"};
}

}  // namespace

NamedMutex::NamedMutex(std::string name, int existsFd, int lockFd)
    : name_(std::move(name)), existsFd_(existsFd), lockFd_(lockFd) {}

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string& name, bool* alreadyExisted) {
    const std::string folder = mutexDirectory();
    if (folder.empty()) return nullptr;
    FolderGuard guard(folder);
    if (!guard.ok()) return nullptr;
    const NameFiles files = filesOf(folder, name);
    const int existsFd = ::open(files.exists.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (existsFd < 0) return nullptr;
    bool existed = false;
    if (flockRetry(existsFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(existsFd);
            return nullptr;
        }
        existed = true;
    }
    // Under the guard nobody else holds the file exclusively, so this
    // shared lock (or the conversion to it) cannot block.
    const int lockFd = ::open(files.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (flockRetry(existsFd, LOCK_SH) != 0 || lockFd < 0) {
        if (lockFd >= 0) ::close(lockFd);
        ::close(existsFd);
        return nullptr;
    }
    if (alreadyExisted) *alreadyExisted = existed;
    std::unique_ptr<NamedMutex> handle(new NamedMutex(name, existsFd, lockFd));
    handle->folder_ = folder;
    return handle;
}

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string& name) {
    const std::string folder = mutexDirectory();
    if (folder.empty()) return nullptr;
    FolderGuard guard(folder);
    if (!guard.ok()) return nullptr;
    const NameFiles files = filesOf(folder, name);
    const int existsFd = ::open(files.exists.c_str(), O_RDWR | O_CLOEXEC);
    if (existsFd < 0) return nullptr;
    if (flockRetry(existsFd, LOCK_EX | LOCK_NB) == 0) {
        // Files left by handles that all died: the name does not exist.
        ::unlink(files.exists.c_str());
        ::unlink(files.lock.c_str());
        ::close(existsFd);
        return nullptr;
    }
    const int lockFd = ::open(files.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 || flockRetry(existsFd, LOCK_SH) != 0) {
        if (lockFd >= 0) ::close(lockFd);
        ::close(existsFd);
        return nullptr;
    }
    std::unique_ptr<NamedMutex> handle(new NamedMutex(name, existsFd, lockFd));
    handle->folder_ = folder;
    return handle;
}

NamedMutex::~NamedMutex() {
    if (count_ > 0) flockRetry(lockFd_, LOCK_UN);
    ::close(lockFd_);
    FolderGuard guard(folder_);
    if (guard.ok() && flockRetry(existsFd_, LOCK_EX | LOCK_NB) == 0) {
        // The last handle on the name: its files go with it.
        const NameFiles files = filesOf(folder_, name_);
        ::unlink(files.exists.c_str());
        ::unlink(files.lock.c_str());
    }
    ::close(existsFd_);
}

bool NamedMutex::acquire(bool block) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(gate_);
    if (count_ > 0 && owner_ == me) {
        ++count_;
        return true;
    }
    if (count_ > 0) {
        if (!block) return false;
        freed_.wait(lock, [&] { return count_ == 0; });
    }
    // Reserve the handle for this thread while taking the file lock, so that
    // another thread of this process waits on the gate instead of sharing
    // the open file description's lock.
    owner_ = me;
    count_ = 1;
    lock.unlock();
    if (flockRetry(lockFd_, block ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
        owned_ = true;
        return true;
    }
    lock.lock();
    owner_ = std::thread::id();
    count_ = 0;
    freed_.notify_all();
    return false;
}

bool NamedMutex::wait() {
    return acquire(true);
}

bool NamedMutex::tryWait() {
    return acquire(false);
}

void NamedMutex::release() {
    std::lock_guard<std::mutex> lock(gate_);
    if (count_ == 0 || owner_ != std::this_thread::get_id()) return;
    if (--count_ > 0) return;
    flockRetry(lockFd_, LOCK_UN);
    owned_ = false;
    owner_ = std::thread::id();
    freed_.notify_all();
}

ScopedNamedMutex::ScopedNamedMutex(const std::string& name) : mutex_(NamedMutex::open(name)) {
    if (mutex_ && !mutex_->wait()) mutex_.reset();
}

ScopedNamedMutex::~ScopedNamedMutex() {
    if (mutex_) mutex_->release();
}

}  // namespace velloran::platform
