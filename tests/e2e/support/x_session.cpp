/*
 * Runs a private X server and its helpers for desktop tests. start() forks Xvfb, reads the display
 * number Xvfb writes into a pipe, and sets DISPLAY so that later commands and children use that
 * display. The window manager and tray host are started through spawn(), which records each child
 * pid in children_ after the Xvfb pid that start() records. The destructor stops them in reverse,
 * so Xvfb goes last. run() shells out through popen, and findWindows, wmState and the startup
 * checks parse xdotool and xprop output through it, all relying on DISPLAY that start() sets.
 */
#include "e2e/support/x_session.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velloran::e2e {

namespace {

// Uses the shell's command -v, whose exit status is 0 only when the tool is found; its output is
// discarded.
bool onPath(const char* tool) {
    std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

template <typename F>
bool waitFor(F condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

bool XSession::toolsPresent(std::string* missing) {
    // Tools are checked in order; the first one missing is named through missing (when non-null)
    // and ends the check.
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool", "xprop"}) {
        if (!onPath(tool)) {
            if (missing) *missing = tool;
            return false;
        }
    }
    return true;
}

pid_t XSession::spawn(const std::vector<std::string>& argv) {
    // In the child, argv is built as a null-terminated array of pointers into the strings, which
    // the child's copy of the vector keeps alive until exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The helpers' chatter stays out of the test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened, the child's output simply stays attached.
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // _exit(127) on a failed exec keeps the child from running the parent's code or exit handlers.
    // Only a successful fork is recorded; on failure -1 is returned.
    if (pid > 0) children_.push_back(pid);
    return pid;
}

bool XSession::start() {
    // Xvfb picks a free display number itself and writes it to a pipe.
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    // The child closes the read end and passes the write end's number to -displayfd; the
    // descriptor survives exec because it was not opened close-on-exec.
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closed its write end just above, so a read sees end-of-file rather than hanging
    // if Xvfb dies without writing.
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    children_.push_back(pid);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end-of-file, an error, or 20 s without data. For
    // example, "1\n" gives number "1" and display ":1".
    while (::poll(&p, 1, 20000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    // On failure the Xvfb pid stays in children_, so the destructor still stops it.
    if (number.empty()) return false;
    // Setting QT_QPA_PLATFORM to xcb and removing WAYLAND_DISPLAY make Qt clients started from
    // here use this X display rather than a Wayland session.
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

bool XSession::startWindowManager() {
    // EWMH window managers set _NET_SUPPORTING_WM_CHECK on the root window, and xprop then prints
    // a "window id" line.
    auto managed = [&] {
        return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    };
    // A window manager that gives up while the display is still settling is
    // started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Up to three openbox starts, each given 20 s.
        const pid_t pid = spawn({"openbox", "--sm-disable"});
        if (pid <= 0) return false;
        bool died = false;
        if (waitFor(
                [&] {
                    int status = 0;
                    // waitpid with WNOHANG reaps an openbox that has exited, so died ends the wait
                    // at once.
                    died = ::waitpid(pid, &status, WNOHANG) == pid;
                    return died || managed();
                },
                std::chrono::seconds(20)) &&
            !died)
            return true;
        // Success needs the root marked and openbox still alive. A dead one was already reaped, so
        // it is taken out of children_ and the destructor will not signal its pid.
        if (died) std::erase(children_, pid);
    }
    return false;
}

bool XSession::startTrayHost() {
    // Only a failed fork returns false here; a failed exec shows up as the wait below timing out.
    if (spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
               "32", "--SetDockType", "true", "--transparent", "false"}) <= 0)
        return false;
    return waitFor(
        [&] {
            // Ready once any window named to match "panel", visible or not, exists, or xdotool
            // finds a window of class name trayer.
            return !findWindows("panel", false).empty() ||
                   !run("xdotool search --classname trayer").empty();
        },
        std::chrono::seconds(20));
}

// Returns an empty string if popen fails. status receives pclose's wait status, not a plain exit
// code.
std::string XSession::run(const std::string& command, int* status) const {
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    // Trailing newlines and spaces are trimmed, so "12\n34\n" becomes "12\n34" and findWindows
    // sees no empty last line.
    return output;
}

std::vector<std::string> XSession::findWindows(const std::string& regex, bool onlyVisible) const {
    std::string command = "xdotool search ";
    if (onlyVisible) command += "--onlyvisible ";
    // The regex is wrapped in single quotes for the shell, so it must not contain one.
    command += "--name '" + regex + "'";
    std::vector<std::string> ids;
    std::string out = run(command);
    size_t start = 0;
    // Splits on newlines and skips empty pieces; an empty output gives no ids.
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        if (end > start) ids.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

std::string XSession::wmState(const std::string& window) const {
    // Returns the first of Normal, Iconic and Withdrawn that follows "window state: " in xprop's
    // output.
    const std::string out = run("xprop -id " + window + " WM_STATE");
    for (const char* state : {"Normal", "Iconic", "Withdrawn"})
        if (out.find(std::string("window state: ") + state) != std::string::npos) return state;
    return "";
}

XSession::~XSession() {
    // One at a time, the display last, so that no client sees it vanish.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        ::kill(*it, SIGTERM);
        // Each child gets SIGTERM and is polled every 50 ms. After 60 polls, about 3 s, it gets
        // SIGKILL. Polling ends once waitpid returns anything but 0, either the reaped pid or -1.
        int status = 0;
        for (int i = 0; ::waitpid(*it, &status, WNOHANG) == 0; ++i) {
            if (i == 60) ::kill(*it, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

}  // namespace velloran::e2e
