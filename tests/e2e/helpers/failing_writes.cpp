// Preloaded into a program under test (LD_PRELOAD): writes to one file fail
// as on a full disk. VELLORAN_FAIL_WRITES_TO names the file by its last
// component; every write to a descriptor opened on it fails with ENOSPC.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Descriptors at or above kMaxFd are never marked, so writes to them always go through.
constexpr int kMaxFd = 4096;
// One flag per descriptor number. It is set or cleared on every open, so a reused number loses an
// earlier mark. Atomics let threads open and write at the same time.
std::atomic<bool> failing[kMaxFd];

// Compares only the last path component, or the whole path when it has no slash;
// "/tmp/x/consumer.ini" matches a setting of consumer.ini. An unset or empty variable matches
// nothing.
bool meant(const char* path) {
    const char* name = std::getenv("VELLORAN_FAIL_WRITES_TO");
    if (!name || !*name || !path) return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

// A failed open returns -1, which is passed back without marking anything.
int opened(int fd, const char* path) {
    if (fd >= 0 && fd < kMaxFd) failing[fd].store(meant(path));
    return fd;
}

// errno is set only for marked descriptors, so unmarked writes keep the errno of the real call.
bool fails(int fd) {
    if (fd < 0 || fd >= kMaxFd || !failing[fd].load()) return false;
    errno = ENOSPC;
    return true;
}

// RTLD_NEXT finds the next definition after this library, usually the C library's, so the real
// call still happens.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The mode argument is read only when O_CREAT or O_TMPFILE is set, because only then does the
// caller pass it; otherwise 0 is passed on.
mode_t modeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    // Static, so the real function is looked up once, on the first call.
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return opened(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return opened(real(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return opened(real(dir, path, flags, mode), path);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return opened(real(dir, path, flags, mode), path);
}

// A failing write returns -1 with ENOSPC and never reaches the file, as on a full disk.
ssize_t write(int fd, const void* buf, size_t n) {
    if (fails(fd)) return -1;
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (fails(fd)) return -1;
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    if (fails(fd)) return -1;
    static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return real(fd, buf, n, at);
}

}  // extern "C"
