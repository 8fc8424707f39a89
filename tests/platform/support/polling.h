// Waiting for another process's step with a deadline, instead of sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace velloran::platform::testing {

// Polls `done` every millisecond or so until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// Waits for a file that a helper writes atomically; its content, or "" on time-out.
std::string waitForFile(const std::string& path,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
// The command line start of the multi-process helper.
std::string helperCommand();

}  // namespace velloran::platform::testing
