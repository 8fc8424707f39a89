// Child processes, in place of CreateProcess / TerminateProcess /
// WaitForSingleObject.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velloran::platform {

struct StartOptions {
    std::string workingDirectory;  // "" keeps the current directory
    bool hiddenWindow = false;     // accepted; there is no console window to hide
    int priority = 0;              // accepted; nice value for the child (0 = normal)
    // Where the child's standard output and standard error go: "" keeps ours,
    // any other path is opened for appending (created when missing);
    // "/dev/null" discards.
    std::string standardOutput;
    std::string standardError;
};

// Splits a command line into arguments: blanks separate, double quotes group.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Finds the program of a command line the way the process starter does: a
// name with a separator as it stands; otherwise the running program's own
// folder, then the current directory, then each folder of PATH. "" if none.
// Only executable files count. A name ending in ".exe" that is not found is
// looked up once more without that ending (the program names of the
// original platform).
std::string resolveProgram(const std::string& name);

class Process {
  public:
    // CreateProcess: nullptr when the program cannot be found or started.
    static std::unique_ptr<Process> start(const std::string& commandLine,
                                          const StartOptions& options = {});
    // Adopts a running process by id (not a child: wait() polls it).
    static std::unique_ptr<Process> attach(pid_t pid);
    ~Process();  // does not end the process

    pid_t pid() const { return pid_; }
    bool running();
    // TerminateProcess: ends the process at once (SIGKILL); exitCode() then
    // reports `exitCode`.
    bool terminate(int exitCode);
    // WaitForSingleObject: nullopt on timeout; a negative timeout waits forever.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    // The exit code once ended (a signal N gives 128 + N unless terminate() set it).
    // An attached process is no child of ours: its code is unknown and given
    // as 0, unless terminate() set it.
    std::optional<int> exitCode() const { return exitCode_; }
    // The signal that ended a child, when a signal ended it (0 otherwise, or
    // while it runs); terminate() counts as SIGKILL.
    int endSignal() const { return endSignal_; }

  private:
    Process(pid_t pid, bool child) : pid_(pid), child_(child) {}
    void reap(bool block);
    pid_t pid_;
    bool child_;
    std::optional<int> exitCode_;
    int endSignal_ = 0;
    std::optional<int> terminatedWith_;
    int pidFd_ = -1;  // readable once the process has ended
};

}  // namespace velloran::platform
