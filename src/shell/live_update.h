// The live update: a copy of the installation's files in the live-update
// folder, the settings that the updater reads from "consumer.ini", and the
// start of the updater from that folder. What the updater downloads and
// replaces is its own business.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velloran::platform {
class Process;
}

namespace velloran::shell {

// The installation's files, relative to the program folder, ended by the
// entry "NULL".
std::span<const char* const> liveUpdateFileList();
inline constexpr char kLiveUpdateListEnd[] = "NULL";

class LiveUpdate {
  public:
    // `folder` "" means app::LiveUpdateFolder(); `programFolder` "" means the
    // current directory.
    explicit LiveUpdate(std::string folder = {}, std::string programFolder = {});

    const std::string& folder() const { return folder_; }

    // Creates <folder>/language, copies every listed file that exists, then
    // the updater and "consumer.ini", each replacing an older copy. A missing
    // file is skipped. Returns how many files were copied.
    int copyProgramFiles();

    // [LiveUpdate] "LiveUpdatePath", "LiveUpdateButton" = "0", [GUI]
    // "workdir" and "fullpath". With `title`, also reads [LiveUpdate]
    // "LiveUpdateTitle" into it (the main window's variant).
    void writeSettings(std::string* title = nullptr);

    // Starts the copy of the updater in the folder (its full path as the
    // command line). nullptr when it is missing or cannot start: that is not
    // reported.
    std::unique_ptr<platform::Process> startUpdater();

    // The automatic check at the first watchdog tick. The value of
    // "LiveUpdateButton" that the previous run left must be remembered with
    // rememberPreviousRun() before the start-up writes "0" over it; without
    // it, the copy's value is used. Starts the updater when that value is 0.
    std::unique_ptr<platform::Process> automaticCheck(std::string* title);
    void rememberPreviousRun();

    // The Update command of the System page: copy, settings,
    // "LiveUpdateButton" = "1", start the updater.
    std::unique_ptr<platform::Process> update();

  private:
    std::string folder_;
    std::string programFolder_;
    std::optional<int> previousRunButton_;
};

}  // namespace velloran::shell
