// The receiving side of the window bus: a registered window, its socket and
// its queue of messages. No thread of its own: the owner watches fd() (an
// epoll set of the listening socket, the connections and a wake-up event)
// and dispatches, from a Qt event loop or from run().
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/window_bus.h"
#include "platform/window_bus_wire.h"

namespace velloran::platform {

using namespace bus_detail;

namespace {

constexpr uint64_t kListenTag = 0;
constexpr uint64_t kWakeTag = 1;
// A receiver that cannot hand a reply to a sender that stopped reading for
// this long drops that sender.
constexpr int kReplyTimeoutMs = 5000;

unsigned long long nowNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull +
           static_cast<unsigned long long>(ts.tv_nsec);
}

struct Peer {
    int fd = -1;
    std::vector<uint8_t> input;
};

struct Pending {
    WindowMessage message;
    uint64_t peer = 0;
    uint64_t seq = 0;
};

}  // namespace

struct WindowEndpoint::Impl {
    std::string folder;
    std::string id;
    Descriptor descriptor;
    std::mutex descriptorLock;  // setTitle may come from any thread
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    std::map<uint64_t, Peer> peers;
    uint64_t nextPeer = 2;
    std::deque<Pending> queue;
    std::atomic<bool> stopRequested{false};

    ~Impl() {
        // The descriptor goes first, so that nobody finds a window that no
        // longer answers.
        if (!id.empty()) {
            ::unlink(descriptorPath(folder, id).c_str());
            if (listenFd >= 0) ::unlink(socketPath(folder, id).c_str());
        }
        for (auto& [tag, peer] : peers) ::close(peer.fd);
        if (listenFd >= 0) ::close(listenFd);
        if (wakeFd >= 0) ::close(wakeFd);
        if (epollFd >= 0) ::close(epollFd);
    }

    bool writeDescriptor() {
        std::lock_guard<std::mutex> guard(descriptorLock);
        return writeFileAtomic(descriptorPath(folder, id), encodeDescriptor(descriptor));
    }

    void dropPeer(uint64_t tag) {
        auto it = peers.find(tag);
        if (it == peers.end()) return;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, it->second.fd, nullptr);
        ::close(it->second.fd);
        peers.erase(it);
    }

    void acceptAll() {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // EAGAIN: none left (or a resource limit: try next time)
            }
            // Only processes of this user may talk to our windows (the bus
            // folder is private already; this also covers a shared one).
            ucred cred;
            socklen_t len = sizeof cred;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
                ::close(fd);
                continue;
            }
            const uint64_t tag = nextPeer++;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = tag;
            if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                continue;
            }
            peers[tag].fd = fd;
            // A sender writes right after connecting: what is there already
            // belongs to this round.
            readPeer(tag);
        }
    }

    // Moves every complete frame of the peer's input to the queue; false when
    // the peer sent something that is not a frame of ours.
    bool takeFrames(uint64_t tag, Peer& peer) {
        size_t used = 0;
        while (peer.input.size() - used >= kHeaderSize) {
            FrameHeader h;
            if (!decodeHeader(peer.input.data() + used, h) || h.type == kReply) return false;
            if (peer.input.size() - used - kHeaderSize < h.dataLength) break;
            Pending p;
            p.peer = tag;
            p.seq = h.seq;
            p.message.msg = h.msg;
            p.message.wParam = h.wParam;
            p.message.lParam = h.lParam;
            p.message.copyDataId = h.copyDataId;
            p.message.isSend = h.type == kSend;
            p.message.child = h.child;
            const uint8_t* data = peer.input.data() + used + kHeaderSize;
            p.message.data.assign(data, data + h.dataLength);
            queue.push_back(std::move(p));
            used += kHeaderSize + h.dataLength;
        }
        peer.input.erase(peer.input.begin(), peer.input.begin() + static_cast<long>(used));
        return true;
    }

    void readPeer(uint64_t tag) {
        auto it = peers.find(tag);
        if (it == peers.end()) return;
        Peer& peer = it->second;
        uint8_t buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                peer.input.insert(peer.input.end(), buffer, buffer + n);
                if (!takeFrames(tag, peer)) {
                    dropPeer(tag);
                    return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            dropPeer(tag);  // the sender closed (its messages stay queued)
            return;
        }
    }

    // Waits up to timeoutMs (-1: forever) for activity and queues what came
    // in. Returns false when woken by stop().
    bool pump(int timeoutMs) {
        epoll_event events[32];
        int n;
        do {
            n = epoll_wait(epollFd, events, 32, timeoutMs);
        } while (n < 0 && errno == EINTR);
        bool woken = false;
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kListenTag) {
                acceptAll();
            } else if (tag == kWakeTag) {
                uint64_t count;
                while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
                }
                woken = true;
            } else {
                readPeer(tag);
            }
        }
        return !woken;
    }

    void reply(const Pending& p, int64_t result) {
        auto it = peers.find(p.peer);
        if (it == peers.end()) return;  // the sender is gone
        FrameHeader h;
        h.type = kReply;
        h.seq = p.seq;
        h.lParam = result;
        uint8_t frame[kHeaderSize];
        encodeHeader(h, frame);
        size_t sent = 0;
        while (sent < kHeaderSize) {
            const ssize_t n = ::send(it->second.fd, frame + sent, kHeaderSize - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            pollfd pf{it->second.fd, POLLOUT, 0};
            if (n < 0 && errno == EAGAIN && ::poll(&pf, 1, kReplyTimeoutMs) > 0) continue;
            dropPeer(p.peer);
            return;
        }
    }

    void handle(const Pending& p, const Handler& handler) {
        int64_t result = 0;
        try {
            result = handler(p.message);
        } catch (...) {
            result = 0;  // a handler's failure must not take the endpoint down
        }
        if (p.message.isSend) reply(p, result);
    }

    // The next queued message, waiting up to timeout for one.
    bool next(std::chrono::milliseconds timeout, Pending& out) {
        const bool forever = timeout.count() < 0;
        const auto deadline =
            std::chrono::steady_clock::now() + (forever ? timeout.zero() : timeout);
        while (queue.empty()) {
            int wait = -1;
            if (!forever) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                wait = static_cast<int>(
                    std::max<long long>(0, std::min<long long>(left.count(), 1 << 30)));
            }
            if (!pump(wait)) break;
            if (!forever && std::chrono::steady_clock::now() >= deadline && queue.empty()) break;
        }
        if (queue.empty()) return false;
        out = std::move(queue.front());
        queue.pop_front();
        return true;
    }
};

WindowEndpoint::WindowEndpoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowEndpoint::~WindowEndpoint() = default;

std::unique_ptr<WindowEndpoint> WindowEndpoint::create(const std::string& title,
                                                       const std::string& className,
                                                       std::vector<ChildWindow> children) {
    auto impl = std::make_unique<Impl>();
    impl->folder = busDirectory();
    if (impl->folder.empty()) return nullptr;
    const std::string id = newWindowId();

    impl->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (impl->listenFd < 0) return nullptr;
    sockaddr_un address;
    socklen_t length;
    int dirFd;
    if (!makeAddress(socketPath(impl->folder, id), address, length, &dirFd)) return nullptr;
    const bool bound = ::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    closeAddress(dirFd);
    if (!bound) return nullptr;
    impl->id = id;  // from here on the destructor removes the files
    if (::listen(impl->listenFd, 128) != 0) return nullptr;

    impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl->epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (impl->wakeFd < 0 || impl->epollFd < 0) return nullptr;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenTag;
    if (epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, impl->listenFd, &ev) != 0) return nullptr;
    ev.data.u64 = kWakeTag;
    if (epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, impl->wakeFd, &ev) != 0) return nullptr;

    Descriptor& d = impl->descriptor;
    d.pid = static_cast<long>(getpid());
    d.startTime = processStartTime(d.pid);
    d.created = nowNanoseconds();
    d.title = title;
    d.className = className;
    d.children = std::move(children);
    if (!impl->writeDescriptor()) return nullptr;
    return std::unique_ptr<WindowEndpoint>(new WindowEndpoint(std::move(impl)));
}

WindowRef WindowEndpoint::ref() const {
    std::lock_guard<std::mutex> guard(impl_->descriptorLock);
    return WindowRef{impl_->id, impl_->descriptor.title, impl_->descriptor.className};
}

void WindowEndpoint::setTitle(const std::string& title) {
    {
        std::lock_guard<std::mutex> guard(impl_->descriptorLock);
        impl_->descriptor.title = title;
    }
    impl_->writeDescriptor();
}

int WindowEndpoint::fd() const {
    return impl_->epollFd;
}

int WindowEndpoint::dispatchPending(const Handler& handler) {
    impl_->pump(0);
    int handled = 0;
    Pending p;
    while (!impl_->queue.empty()) {
        p = std::move(impl_->queue.front());
        impl_->queue.pop_front();
        impl_->handle(p, handler);
        ++handled;
    }
    return handled;
}

bool WindowEndpoint::dispatchOne(const Handler& handler, std::chrono::milliseconds timeout) {
    Pending p;
    if (!impl_->next(timeout, p)) return false;
    impl_->handle(p, handler);
    return true;
}

void WindowEndpoint::run(const Handler& handler) {
    while (!impl_->stopRequested.load()) {
        Pending p;
        if (!impl_->next(std::chrono::milliseconds(-1), p)) continue;
        if (p.message.msg == WM_QUIT && !p.message.isSend) break;
        if (p.message.msg == WM_QUIT) {
            impl_->reply(p, 0);
            break;
        }
        impl_->handle(p, handler);
    }
    impl_->stopRequested = false;
}

void WindowEndpoint::stop() {
    impl_->stopRequested = true;
    const uint64_t one = 1;
    while (::write(impl_->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace velloran::platform
