// The stand-in's log: every line goes to standard output and is appended to
// "VararAderav.log" in the program folder.
#pragma once

#include <string>

namespace velloran::server {

inline constexpr char kLogFile[] = "VararAderav.log";

void openLog(const std::string& path);
// Thread-safe; one line per call.
void logLine(const std::string& text);

}  // namespace velloran::server
