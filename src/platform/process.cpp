/*
 * Starts, adopts, watches and kills processes with fork/exec, waitpid and, where the kernel offers
 * it, a pidfd. start() resolves the program, prepares everything the child needs, forks, and
 * learns through a close-on-exec pipe whether exec succeeded. The pidfd opened afterwards lets
 * wait() and reap() sleep in poll() until the process ends. Every state change goes through
 * reap(), which fills exitCode_ once and never again. terminate() records the wanted code in
 * terminatedWith_ first, so reap() reports it instead of the signal number.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace velloran::platform {

namespace {

// Returns -1 when the call is not compiled in or fails; callers then fall back to kill(pid, 0) and
// timed polling. The descriptor is made close-on-exec so it does not reach programs started later.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

// stat follows links, so a link to an executable regular file counts; a folder never does, even
// with its x bit set.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable match in the fixed order wins: program folder, current directory, then PATH
// entries in order.
std::string findIn(const std::string& name) {
    if (name.find(kPathSeparator) != std::string::npos) {
        return isExecutableFile(name) ? name : std::string();
    }
    std::vector<std::string> folders = {programDirectory(), currentDirectory()};
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    // The loop runs only when PATH is set and ends at its last entry; a PATH of "" still yields
    // one "." entry.
    while (path) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        folders.emplace_back(folder.empty() ? "." : folder);  // an empty entry is "."
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    for (const std::string& folder : folders) {
        const std::string candidate = joinPath(folder, name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace

// Trace: a "b c" \"d gives three arguments: a, b c and "d. A pair of quotes with nothing between
// still makes an empty argument, because a quote sets inArg. A backslash not followed by a quote
// is kept as it is.
std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current += '"';  // \" is a quote inside an argument
            inArg = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(std::move(current));
    return args;
}

std::string resolveProgram(const std::string& name) {
    if (name.empty()) return {};
    std::string found = findIn(name);
    // Only a name longer than ".exe" is retried, so "tool.exe" is looked up again as "tool" but
    // ".exe" alone is not.
    if (found.empty() && name.size() > 4 &&
        equalsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".exe")) {
        found = findIn(name.substr(0, name.size() - 4));
    }
    return found;
}

std::unique_ptr<Process> Process::start(const std::string& commandLine,
                                        const StartOptions& options) {
    std::vector<std::string> args = splitCommandLine(commandLine);
    if (args.empty()) return nullptr;
    const std::string program = resolveProgram(args[0]);
    if (program.empty()) return nullptr;
    // Everything the child needs is prepared before fork(): between fork and
    // exec a child of a threaded process may only make async-signal-safe calls.
    std::vector<char*> argv;
    // argv points into args, which lives past the fork, so the child's execv sees valid strings.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* workingDirectory =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    // The redirections are opened before fork() too.
    auto openOutput = [](const std::string& path) {
        return path.empty() ? -1
                            : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    };
    const int outFd = openOutput(options.standardOutput);
    const int errFd = openOutput(options.standardError);
    auto closeOutputs = [&] {
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    };
    // The report pipe is close-on-exec: a successful execv closes the child's write end and the
    // parent reads end-of-file, while a failure writes errno first.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        closeOutputs();
        return nullptr;
    }
    sigset_t all, previous;
    sigfillset(&all);
    // All signals are blocked across fork so no handler of the parent runs in the child before the
    // child resets them below; the parent restores its own mask right after.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child starts with default signal handling and an empty mask,
        // whatever the parent had set up.
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int error = 0;
        // dup2 clears close-on-exec on the copy.
        if (outFd >= 0 && dup2(outFd, STDOUT_FILENO) < 0) error = errno;
        if (!error && errFd >= 0 && dup2(errFd, STDERR_FILENO) < 0) error = errno;
        if (!error && workingDirectory && chdir(workingDirectory) != 0) error = errno;
        // A failing setpriority is not treated as an error; the program still starts.
        if (!error && options.priority != 0) setpriority(PRIO_PROCESS, 0, options.priority);
        if (!error) {
            execv(program.c_str(), argv.data());
            error = errno;
        }
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        // _exit skips the atexit handlers and stdio flushing that belong to the parent's copied
        // state.
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    closeOutputs();
    // The parent must close its copy of the write end, or the read below would never see
    // end-of-file.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return nullptr;
    }
    int childError = 0;
    ssize_t n;
    do {
        n = read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // n > 0 means the child wrote an errno, so it is reaped at once and leaves no zombie; n == 0
    // is the end-of-file of a successful exec.
    if (n > 0) {
        // The program could not be started (bad folder, exec refused).
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }
    std::unique_ptr<Process> process(new Process(pid, true));
    process->pidFd_ = openPidFd(pid);
    return process;
}

std::unique_ptr<Process> Process::attach(pid_t pid) {
    // EPERM from kill still means the process exists, so only ESRCH refuses the id.
    if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) return nullptr;
    std::unique_ptr<Process> process(new Process(pid, false));
    process->pidFd_ = openPidFd(pid);
    return process;
}

Process::~Process() {
    // A child that has ended is reaped; one that still runs is left to run.
    if (child_ && !exitCode_) reap(false);
    if (pidFd_ >= 0) close(pidFd_);
}

// exitCode_ is set at most once; every later call returns at once.
void Process::reap(bool block) {
    if (exitCode_) return;
    if (!child_) {
        // Not ours to reap: ended is all we can learn.
        bool ended;
        if (pidFd_ >= 0) {
            pollfd p{pidFd_, POLLIN, 0};
            int rc;
            do {
                rc = poll(&p, 1, block ? -1 : 0);
            } while (rc < 0 && errno == EINTR);
            // poll reports the pidfd readable once the process has ended; a zero timeout makes
            // this a plain check.
            ended = rc > 0;
        } else {
            ended = kill(pid_, 0) != 0 && errno == ESRCH;
        }
        if (ended) exitCode_ = terminatedWith_.value_or(0);
        return;
    }
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    // rc == 0 happens only with WNOHANG: the child still runs and nothing changes.
    if (rc == 0) return;
    if (rc < 0) {
        exitCode_ = terminatedWith_.value_or(0);  // reaped elsewhere
    } else if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        endSignal_ = WTERMSIG(status);
        // Example: after terminate(5), a SIGKILL end reports 5, while a child ended by SIGTERM
        // (15) reports 143.
        exitCode_ = (terminatedWith_ && WTERMSIG(status) == SIGKILL) ? *terminatedWith_
                                                                     : 128 + WTERMSIG(status);
    }
}

bool Process::running() {
    reap(false);
    return !exitCode_;
}

bool Process::terminate(int exitCode) {
    if (!running()) return false;
    // Set before the signal is sent, so the reap that follows already finds it.
    terminatedWith_ = exitCode;
    int rc = -1;
#ifdef SYS_pidfd_send_signal
    // Through the pidfd, a recycled process id can never be hit.
    if (pidFd_ >= 0)
        rc = static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd_, SIGKILL, nullptr, 0));
#endif
    // kill is the fallback when there is no pidfd or the pidfd call failed.
    if (rc != 0) rc = kill(pid_, SIGKILL);
    if (rc != 0) return false;
    // An attached process is not reaped here; a later running() or wait() sees its end and reports
    // the stored code.
    if (child_) reap(true);  // SIGKILL cannot be caught: the end is near
    return true;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    if (exitCode_) return exitCode_;
    // With a negative timeout, a child blocks in waitpid and an attached process with a pidfd
    // blocks in poll. An attached process without one falls through to the loop below, whose
    // deadline check is skipped for negative timeouts, so it loops until the end.
    if (timeout.count() < 0) {
        if (child_) {
            reap(true);
            return exitCode_;
        }
        if (pidFd_ >= 0) {
            reap(true);
            return exitCode_;
        }
    } else if (pidFd_ >= 0) {
        pollfd p{pidFd_, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The wait left is recomputed each round, so an interrupted poll does not restart the
            // full timeout: with 100 ms and an interruption at 40 ms, the next poll waits about 60
            // ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const int rc = poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (rc > 0) break;
            if (rc == 0) return std::nullopt;
            if (errno != EINTR) break;  // fall back to checking directly
        }
        // A readable pidfd means the process has ended, so a child's blocking waitpid returns at
        // once; an attached process is only checked.
        reap(child_);
        return exitCode_;
    }
    // Without a pidfd (old kernels): poll the state.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The sleep doubles from 1 ms up to a cap of 20 ms: 1, 2, 4, 8, 16, 20, 20 and so on.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        reap(false);
        if (exitCode_) return exitCode_;
        if (timeout.count() >= 0 && std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace velloran::platform
