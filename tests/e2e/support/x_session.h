// A private X display for a desktop test: Xvfb on a free display number
// (chosen by the server itself), optionally a window manager (openbox) and a
// tray host (trayer), all stopped when the session ends.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace velloran::e2e {

class XSession {
  public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // True when Xvfb, openbox, trayer and xdotool are all installed.
    static bool toolsPresent(std::string* missing);

    // Starts Xvfb and sets DISPLAY for this process and its children.
    bool start();
    bool startWindowManager();
    // Starts trayer and waits until it owns the tray selection.
    bool startTrayHost();
    const std::string& display() const { return display_; }

    // Runs a command on the display; its standard output, trimmed.
    std::string run(const std::string& command, int* status = nullptr) const;
    // The X window ids of windows whose name matches `regex` (visible only
    // when asked).
    std::vector<std::string> findWindows(const std::string& regex, bool onlyVisible) const;
    // "Normal", "Iconic", "Withdrawn" (or "" when the window has no WM_STATE).
    std::string wmState(const std::string& window) const;

  private:
    pid_t spawn(const std::vector<std::string>& argv);

    std::string display_;
    std::vector<pid_t> children_;  // stopped in reverse order
};

}  // namespace velloran::e2e
