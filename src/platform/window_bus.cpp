// The sending side of the window bus: finding windows and delivering
// messages to them. The receiving side is window_endpoint.cpp.
#include "platform/window_bus.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_bus_wire.h"

namespace velloran::platform {

using namespace bus_detail;

namespace {

// A sender that cannot write for this long gives up (the receiver has stopped
// reading); the original platform's PostMessage fails on a full queue too.
constexpr int kWriteTimeoutSeconds = 5;

struct Target {
    std::string id;
    int child = -1;
};

// "<id>" or "<id>#<child index>".
bool parseRef(const WindowRef& ref, Target& target) {
    const size_t hash = ref.id.find('#');
    target.id = ref.id.substr(0, hash);
    target.child = -1;
    if (hash != std::string::npos) {
        const std::string index = ref.id.substr(hash + 1);
        if (index.empty() || index.size() > 6 ||
            index.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        target.child = std::stoi(index);
    }
    return validId(target.id);
}

bool readDescriptor(const std::string& folder, const std::string& id, Descriptor& d) {
    std::string text;
    return readFile(descriptorPath(folder, id), text) && decodeDescriptor(text, d);
}

void removeStale(const std::string& folder, const std::string& id) {
    ::unlink(descriptorPath(folder, id).c_str());
    ::unlink(socketPath(folder, id).c_str());
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes before the deadline.
bool readAll(int fd, uint8_t* data, size_t size, std::chrono::steady_clock::time_point deadline,
             bool forever) {
    while (size > 0) {
        int wait = -1;
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One connection per window and sending process; its mutex keeps frames (and
// a send with its reply) whole and in order between the process's threads.
struct Connection {
    std::mutex lock;
    int fd = -1;
    uint64_t nextSeq = 1;

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Connection() { close(); }
};

std::mutex connectionsLock;
std::map<std::string, std::shared_ptr<Connection>> connections;

std::shared_ptr<Connection> connectionFor(const std::string& id) {
    std::lock_guard<std::mutex> guard(connectionsLock);
    auto& slot = connections[id];
    if (!slot) slot = std::make_shared<Connection>();
    return slot;
}

void forgetConnection(const std::string& id) {
    std::lock_guard<std::mutex> guard(connectionsLock);
    connections.erase(id);
}

int connectTo(const std::string& id) {
    const std::string folder = busDirectory();
    if (folder.empty()) return -1;
    sockaddr_un address;
    socklen_t length;
    int dirFd;
    if (!makeAddress(socketPath(folder, id), address, length, &dirFd)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        int rc;
        do {
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    closeAddress(dirFd);
    if (fd >= 0) {
        timeval timeout{kWriteTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    return fd;
}

// Writes one frame on the window's connection (connecting, or reconnecting
// once when the cached connection has gone bad). With `reply`, waits for the
// answer on the same connection while still holding it.
std::optional<int64_t> deliver(const WindowRef& window, FrameHeader header, const void* data,
                               size_t size, bool wantReply, std::chrono::milliseconds timeout) {
    Target target;
    if (!parseRef(window, target) || size > kMaxPayload) return std::nullopt;
    header.child = target.child;
    header.dataLength = static_cast<uint32_t>(size);
    std::shared_ptr<Connection> connection = connectionFor(target.id);
    std::lock_guard<std::mutex> guard(connection->lock);
    header.seq = connection->nextSeq++;
    uint8_t head[kHeaderSize];
    encodeHeader(header, head);
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        if (connection->fd < 0) connection->fd = connectTo(target.id);
        if (connection->fd < 0) {
            // No endpoint listens under this id any more, and ids are never
            // reused: the window is gone for good.
            forgetConnection(target.id);
            return std::nullopt;
        }
        written = writeAll(connection->fd, head, kHeaderSize) &&
                  writeAll(connection->fd, static_cast<const uint8_t*>(data), size);
        if (!written) {
            // A receiver that went away (or a half-written frame after a
            // time-out): this connection is done. A new endpoint may listen
            // under the same id only if it is the same window, so one retry.
            const bool peerGone = errno == EPIPE || errno == ECONNRESET;
            connection->close();
            if (!peerGone) break;
        }
    }
    // On failure the connection object stays (closed) in the table: every
    // thread of this process keeps writing to the window through the same
    // one, which is what keeps one thread's messages in order.
    if (!written) return std::nullopt;
    if (!wantReply) return 0;
    const bool forever = timeout.count() < 0;
    const auto deadline = std::chrono::steady_clock::now() + (forever ? timeout.zero() : timeout);
    for (;;) {
        uint8_t answer[kHeaderSize];
        FrameHeader reply;
        if (!readAll(connection->fd, answer, kHeaderSize, deadline, forever) ||
            !decodeHeader(answer, reply) || reply.type != kReply || reply.dataLength != 0) {
            // Timed out or broken: a late answer must not be read as the
            // answer to a later message, so the connection is dropped.
            connection->close();
            return std::nullopt;
        }
        if (reply.seq == header.seq) return reply.lParam;
    }
}

}  // namespace

std::vector<WindowRef> findWindows(const std::string& className, const std::string& title) {
    const std::string folder = busDirectory();
    if (folder.empty()) return {};
    std::vector<std::pair<unsigned long long, WindowRef>> found;
    forEachEntry(folder, [&](const DirEntry& entry) {
        const std::string& name = entry.name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".win") != 0) return true;
        const std::string id = name.substr(0, name.size() - 4);
        Descriptor d;
        if (!validId(id) || !readDescriptor(folder, id, d)) return true;
        if (!ownerAlive(d)) {
            removeStale(folder, id);
            return true;
        }
        if (!title.empty() && !equalsIgnoreCase(d.title, title)) return true;
        if (!className.empty() && !equalsIgnoreCase(d.className, className)) return true;
        found.emplace_back(d.created, WindowRef{id, d.title, d.className});
        return true;
    });
    // Newest first; the stable sort keeps the listing order among equals, so
    // the last listed of the newest comes first as before.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowRef> out;
    for (auto it = found.begin(); it != found.end(); ++it) out.push_back(it->second);
    return out;
}

std::optional<WindowRef> findWindow(const std::string& className, const std::string& title) {
    std::vector<WindowRef> all = findWindows(className, title);
    if (all.empty()) return std::nullopt;
    return all.front();
}

namespace {

std::optional<WindowRef> findChild(const WindowRef& parent, const std::string& className,
                                   const std::string& text, bool anyText) {
    Target target;
    Descriptor d;
    const std::string folder = busDirectory();
    if (!parseRef(parent, target) || target.child >= 0 || folder.empty() ||
        !readDescriptor(folder, target.id, d) || !ownerAlive(d)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < d.children.size(); ++i) {
        const ChildWindow& c = d.children[i];
        if (!className.empty() && !equalsIgnoreCase(c.className, className)) continue;
        if (!anyText && !equalsIgnoreCase(c.text, text)) continue;
        return WindowRef{target.id + "#" + std::to_string(i), c.text, c.className};
    }
    return std::nullopt;
}

}  // namespace

std::optional<WindowRef> findChildWindow(const WindowRef& parent, const std::string& className,
                                         const std::string& text) {
    return findChild(parent, className, text, text.empty());
}

std::optional<WindowRef> findChildWindowWithText(const WindowRef& parent,
                                                 const std::string& className,
                                                 const std::string& text) {
    return findChild(parent, className, text, false);
}

bool isWindow(const WindowRef& window) {
    Target target;
    Descriptor d;
    const std::string folder = busDirectory();
    return parseRef(window, target) && !folder.empty() && readDescriptor(folder, target.id, d) &&
           ownerAlive(d) &&
           (target.child < 0 || static_cast<size_t>(target.child) < d.children.size());
}

bool postMessage(const WindowRef& window, uint32_t msg, uint64_t wParam, int64_t lParam) {
    FrameHeader header;
    header.type = kPost;
    header.msg = msg;
    header.wParam = wParam;
    header.lParam = lParam;
    return deliver(window, header, nullptr, 0, false, {}).has_value();
}

std::optional<int64_t> sendMessage(const WindowRef& window, uint32_t msg, uint64_t wParam,
                                   int64_t lParam, std::chrono::milliseconds timeout) {
    FrameHeader header;
    header.type = kSend;
    header.msg = msg;
    header.wParam = wParam;
    header.lParam = lParam;
    return deliver(window, header, nullptr, 0, true, timeout);
}

std::optional<int64_t> sendCopyData(const WindowRef& window, uint64_t wParam, uint64_t copyDataId,
                                    const void* bytes, size_t size,
                                    std::chrono::milliseconds timeout) {
    if (size > 0 && bytes == nullptr) return std::nullopt;
    FrameHeader header;
    header.type = kSend;
    header.msg = WM_COPYDATA;
    header.wParam = wParam;
    header.copyDataId = copyDataId;
    return deliver(window, header, bytes, size, true, timeout);
}

}  // namespace velloran::platform
