#include "shell/live_update.h"

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/folders.h"
#include "app/server_interface.h"
#include "platform/dir.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velloran::shell {

namespace {

// Everything an installation holds that the updater may replace.
constexpr const char* kFiles[] = {
    "ares.dll",
    "rereva.dll",
    app::kProgramFileName,
    app::kServerCommandLine,
    app::kUpdaterProgram,
    app::kVideoIndexerProgram,
    "velloran-cli",
    app::kConsumerIniFile,
    app::kLanguageIniFile,
    "language/language_configure00.ini",
    "language/language_configure01.ini",
    "language/language_configure02.ini",
    "language/language_configure03.ini",
    "language/language_configure04.ini",
    "language/language_configure05.ini",
    kLiveUpdateListEnd,
};

bool copyReplacing(const std::string& from, const std::string& to) {
    if (!platform::fileExists(from)) return false;
    return platform::copyFile(from, to, true);
}

}  // namespace

std::span<const char* const> liveUpdateFileList() {
    return kFiles;
}

LiveUpdate::LiveUpdate(std::string folder, std::string programFolder)
    : folder_(folder.empty() ? app::LiveUpdateFolder() : std::move(folder)),
      programFolder_(programFolder.empty() ? platform::currentDirectory()
                                           : std::move(programFolder)) {}

int LiveUpdate::copyProgramFiles() {
    platform::makeDirectories(platform::joinPath(folder_, app::kLanguageFolder));
    int copied = 0;
    for (const char* name : liveUpdateFileList()) {
        if (std::string_view(name) == kLiveUpdateListEnd) break;
        if (copyReplacing(platform::joinPath(programFolder_, name),
                          platform::joinPath(folder_, name)))
            ++copied;
    }
    for (const char* name : {app::kUpdaterProgram, app::kConsumerIniFile}) {
        if (copyReplacing(platform::joinPath(programFolder_, name),
                          platform::joinPath(folder_, name)))
            ++copied;
    }
    return copied;
}

void LiveUpdate::writeSettings(std::string* title) {
    app::writeLiveUpdatePath(folder_);
    app::writeConfigText(app::keys::kLiveUpdateButton, "0");
    app::writeConfigText(app::keys::kWorkDir, programFolder_);
    if (title) *title = app::liveUpdateTitle();
    app::writeConfigText(app::keys::kFullPath,
                         platform::joinPath(programFolder_, app::kProgramFileName));
}

std::unique_ptr<platform::Process> LiveUpdate::startUpdater() {
    std::string program = platform::joinPath(folder_, app::kUpdaterProgram);
    if (!platform::fileExists(program)) return nullptr;
    return platform::Process::start("\"" + program + "\"");
}

void LiveUpdate::rememberPreviousRun() {
    if (!previousRunButton_) previousRunButton_ = app::liveUpdateButton();
}

std::unique_ptr<platform::Process> LiveUpdate::automaticCheck(std::string* title) {
    copyProgramFiles();
    writeSettings(title);
    int button = previousRunButton_
                     ? *previousRunButton_
                     : app::liveUpdateButton(platform::joinPath(folder_, app::kConsumerIniFile));
    if (button != 0) return nullptr;
    return startUpdater();
}

std::unique_ptr<platform::Process> LiveUpdate::update() {
    copyProgramFiles();
    writeSettings();
    app::writeLiveUpdateButton(true);
    return startUpdater();
}

}  // namespace velloran::shell
