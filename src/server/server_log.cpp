/*
 * Writes log lines to standard output and, once openLog has opened the file, appends them to it
 * too. All of this happens under one mutex, so lines from pop-up threads and other threads never
 * interleave.
 */
#include "server/server_log.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace velloran::server {

namespace {

std::mutex logMutex;
std::ofstream logFile;

}  // namespace

void openLog(const std::string& path) {
    std::lock_guard lock(logMutex);
    logFile.open(path, std::ios::app);
}

void logLine(const std::string& text) {
    std::lock_guard lock(logMutex);
    std::string line = "VararAderav: " + text + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (logFile.is_open()) {
        logFile << line;
        logFile.flush();
    }
}

}  // namespace velloran::server
