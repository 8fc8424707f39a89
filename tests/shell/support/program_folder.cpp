/*
 * Builds a throwaway program folder for one test: a unique mkdtemp root, VELLORAN_PLATFORM_ROOT
 * pointed below it, the process's current directory moved into root/program, and three ini files
 * written there before the app's configuration calls run. The destructor restores the old
 * directory and deletes the root. write, read and exists resolve names through path().
 */
#include "shell/support/program_folder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "app/configuration.h"

namespace fs = std::filesystem;

namespace velloran::testing {

namespace {

// Shared by every ProgramFolder in the process. With the pid it keeps titles apart: pid 4242 gives
// "-4242-0", then "-4242-1".
std::atomic<int> counter{0};

}  // namespace

ProgramFolder::ProgramFolder(ProgramFolderOptions options) {
    std::string pattern = (fs::temp_directory_path() / "velloran-shell-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's writable buffer.
    root_ = mkdtemp(pattern.data());
    dir_ = root_ + "/program";
    fs::create_directories(dir_ + "/language");
    setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
    unsetenv("VELLORAN_SYSTEM_DIR");
    // Saved before the change so the destructor can return to it.
    previousDir_ = fs::current_path().string();
    fs::current_path(dir_);

    title_ = "Velloran test panel " + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    write("consumer.ini", "[ConsumerName]\nname=" + options.brand + "\n");
    write("language.ini", "[LanguageSelection]\nLanguage=00\n");
    write("language/language_configure00.ini",
          "[PropertySheet]\nTitle=" + title_ +
              "\nHide_Server_Error_Popup=" + std::to_string(options.hideServerErrorPopup) +
              "\n[MessageWords]\nInvalid_Message_Words=Invalid name\n");
    app::computeConfigurationPaths();
    app::loadBrandName();
}

ProgramFolder::~ProgramFolder() {
    // The error_code overloads keep the destructor from throwing, and any failure is ignored.
    std::error_code ec;
    fs::current_path(previousDir_, ec);
    fs::remove_all(root_, ec);
}

void ProgramFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
}

std::string ProgramFolder::read(const std::string& name) const {
    return readAbsolute(path(name));
}

std::string ProgramFolder::readAbsolute(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // For a missing file the stream yields nothing, so the result is empty.
    s << in.rdbuf();
    return s.str();
}

bool ProgramFolder::exists(const std::string& name) const {
    return fs::exists(path(name));
}

int ProgramFolder::countInServerLog(const std::string& text) const {
    std::string log = serverLog();
    int n = 0;
    // Each search restarts one past the last hit, so overlaps count: "aa" in "aaa" gives 2.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        // The condition is tried before the deadline check, so even a zero timeout gets one
        // attempt.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string binPath(const std::string& program) {
    return std::string(VELLORAN_BIN_DIR) + "/" + program;
}

}  // namespace velloran::testing
