/*
 * Polls a condition against a deadline so that tests can wait for another process's step.
 * waitForFile builds on waitUntil by retrying readFile, and helperCommand gives the quoted path of
 * the helper program.
 */
#include "platform/support/polling.h"

#include <thread>

#include "platform/atomic_file.h"

namespace velloran::platform::testing {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // done is tried before the deadline is checked, so even a zero limit tests it once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Sleeps half a millisecond between tries.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

std::string waitForFile(const std::string& path, std::chrono::milliseconds limit) {
    std::string content;
    // The time-out result is not checked; content is whatever the last readFile call left in it.
    waitUntil([&] { return readFile(path, content); }, limit);
    return content;
}

std::string helperCommand() {
    // The quotes keep a build directory with blanks as one argument when the line is split.
    return std::string("\"") + VELLORAN_BIN_DIR + "/platform_helper\"";
}

}  // namespace velloran::platform::testing
