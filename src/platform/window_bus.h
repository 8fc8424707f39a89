// Top-level windows and their messages between processes, in place of
// FindWindow / FindWindowEx / PostMessage / SendMessage / WM_COPYDATA.
//
// A process registers a window (title, class, child windows described by
// class and text) as an endpoint in busDirectory(). Others find it by title,
// post it messages (asynchronous), or send it one and wait for the result.
// Messages to one window arrive in the order they were sent. A window whose
// process died counts as no window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velloran::platform {

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_USER = 0x0400;

struct WindowMessage {
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    // WM_COPYDATA: dwData and the bytes of the payload.
    uint64_t copyDataId = 0;
    std::vector<uint8_t> data;
    bool isSend = false;  // the sender waits for a result
    int child = -1;       // the child window addressed (its index), -1 for the window itself
};

struct ChildWindow {
    std::string className;
    std::string text;
};

// A window found on the bus (a HWND). Opaque; compare by id.
struct WindowRef {
    std::string id;
    std::string title;
    std::string className;
    bool operator==(const WindowRef&) const = default;
};

// FindWindow: a live window with this title (and class, when not empty),
// both compared without regard to ASCII letter case; when several match, the
// most recently registered. An empty title matches any title. Stale
// endpoints of dead processes are ignored (and cleaned up).
std::optional<WindowRef> findWindow(const std::string& className, const std::string& title);
// Every live window with this title (and class, when not empty), the most
// recently registered first: where several windows share a title, the caller
// picks the one whose class or children it expects.
std::vector<WindowRef> findWindows(const std::string& className, const std::string& title);
// FindWindowEx for a child: a child of `parent` with this class (and text, when
// not empty). The child's ref routes messages to the parent's endpoint.
std::optional<WindowRef> findChildWindow(const WindowRef& parent, const std::string& className,
                                         const std::string& text = {});
// FindWindowEx with a window text: the text must match exactly as given (an
// empty text finds only a child whose text is empty), without regard to
// ASCII letter case.
std::optional<WindowRef> findChildWindowWithText(const WindowRef& parent,
                                                 const std::string& className,
                                                 const std::string& text);
bool isWindow(const WindowRef& window);

// PostMessage: queues and returns; false when the window is gone.
bool postMessage(const WindowRef& window, uint32_t msg, uint64_t wParam, int64_t lParam);
// SendMessage: waits for the receiver's result; nullopt when the window is gone
// (or ends before answering, or the timeout passes). The receiver answers
// when its owner dispatches: a thread that sends to a window it dispatches
// itself waits out the timeout.
std::optional<int64_t> sendMessage(const WindowRef& window, uint32_t msg, uint64_t wParam,
                                   int64_t lParam,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
// SendMessage(WM_COPYDATA): wParam is the sender's window id, dwData and bytes
// the COPYDATASTRUCT.
std::optional<int64_t> sendCopyData(const WindowRef& window, uint64_t wParam, uint64_t copyDataId,
                                    const void* bytes, size_t size,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The receiving side: a registered top-level window.
class WindowEndpoint {
  public:
    using Handler = std::function<int64_t(const WindowMessage&)>;

    // nullptr when the endpoint cannot be registered.
    static std::unique_ptr<WindowEndpoint> create(const std::string& title,
                                                  const std::string& className,
                                                  std::vector<ChildWindow> children = {});
    ~WindowEndpoint();  // unregisters
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    WindowRef ref() const;
    void setTitle(const std::string& title);

    // Readable when messages may be pending: watch it from a Qt event loop
    // (QSocketNotifier) and call dispatchPending().
    int fd() const;
    // Handles every message that is pending now; returns how many.
    int dispatchPending(const Handler& handler);
    // Blocks up to `timeout` (forever when negative) for one message, handles
    // it and returns true; false on timeout.
    bool dispatchOne(const Handler& handler, std::chrono::milliseconds timeout);
    // Plain blocking loop: runs until WM_QUIT arrives (it is not passed to
    // the handler; a sender waiting on it gets 0) or stop() is called (from
    // any thread; a stop() before run() makes the next run() return at once).
    void run(const Handler& handler);
    void stop();

  private:
    struct Impl;
    explicit WindowEndpoint(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace velloran::platform
