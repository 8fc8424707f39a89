/*
 * Shows dialog-class windows that look like error pop-ups and keeps each one alive on a thread of
 * its own, which pumps the window's messages until it gets WM_CLOSE or WM_QUIT or stopping_ is
 * raised. describe turns a kind word into a title, child controls and a foreground flag. open
 * creates the window and starts its thread. closeAll and the destructor raise stopping_ and join
 * every thread. waitAllClosed joins without raising it, so it returns only once each window was
 * closed from outside.
 */
#include "server/popups.h"

#include <memory>

#include "platform/window_bus.h"
#include "server/server_log.h"
#include "shell/foreground_window.h"

namespace velloran::server {

namespace {

struct PopupKind {
    const char* kind;
    const char* title;
    std::vector<platform::ChildWindow> children;
    bool foreground;
};

PopupKind describe(const std::string& kind) {
    if (kind == "static")
        return {"static", "Vararaderav", {{"Static", ""}, {"Button", "OK"}}, false};
    if (kind == "foreground")
        return {"foreground",
                "Vararaderav.exe - Application Error",
                {{"Static", "The application failed to initialize properly."}, {"Button", "OK"}},
                true};
    if (kind == "exe")
        return {"exe",
                "Vararaderav.exe",
                {{"Static", "Vararaderav.exe has encountered a problem and needs to close."},
                 {"Button", "Close"}},
                false};
    // Any word other than the three named kinds, a misspelt one included, gives this rich-edit
    // pop-up.
    return {"richedit", "Media Server", {{"RichEdit20W", ""}, {"Button", "OK"}}, false};
}

const char* messageName(uint32_t msg) {
    return msg == platform::WM_QUIT ? "WM_QUIT" : "WM_CLOSE";
}

}  // namespace

Popups::~Popups() {
    closeAll();
}

bool Popups::open(const std::string& kind) {
    PopupKind popup = describe(kind);
    // Brought to the front before it can be found, as a dialog that opens in
    // front is.
    if (popup.foreground) shell::setForegroundWindowTitle(popup.title);
    std::shared_ptr<platform::WindowEndpoint> window =
        platform::WindowEndpoint::create(popup.title, "#32770", popup.children);
    if (!window) {
        logLine(std::string("pop-up ") + popup.kind + " could not be opened");
        return false;
    }
    logLine(std::string("pop-up ") + popup.kind + " open: \"" + popup.title + "\"");
    std::string name = popup.kind;
    // The lambda holds a copy of the shared pointer, so the window lives as long as its thread
    // does. name is copied because popup goes away when open returns.
    threads_.emplace_back([this, window, name] {
        bool closed = false;
        auto handler = [&](const platform::WindowMessage& m) -> int64_t {
            if (m.msg == platform::WM_CLOSE || m.msg == platform::WM_QUIT) {
                logLine("pop-up " + name + " closed by " + messageName(m.msg));
                closed = true;
            }
            return 0;
        };
        // Each dispatch waits at most 100 ms, which bounds how long closeAll waits for a thread to
        // notice stopping_.
        while (!closed && !stopping_.load())
            window->dispatchOne(handler, std::chrono::milliseconds(100));
    });
    return true;
}

void Popups::waitAllClosed() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void Popups::closeAll() {
    stopping_ = true;
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // Cleared again so that pop-ups opened after closeAll are not stopped at once.
    stopping_ = false;
}

}  // namespace velloran::server
