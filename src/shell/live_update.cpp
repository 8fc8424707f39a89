/*
 * Prepares and starts the live updater. copyProgramFiles copies the listed installation files from
 * the program folder into the live-update folder. writeSettings records paths and flags in the
 * configuration, and startUpdater launches the updater's copy from that folder. update chains the
 * three steps. automaticCheck does the same but starts the updater only when the remembered or
 * copied LiveUpdateButton value is 0.
 */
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

// The programs of the list carry the ".exe" of their original names; here
// they may be installed without it, and are copied under the name they have.
std::string installedName(const std::string& folder, const std::string& name) {
    // The name is tried as listed, then without ".exe", so "x.exe" is found as "x" when only that
    // exists; "" means neither exists. The size test keeps a bare ".exe" from becoming empty.
    if (platform::fileExists(platform::joinPath(folder, name))) return name;
    constexpr std::string_view kExe = ".exe";
    if (name.size() > kExe.size() && name.ends_with(kExe)) {
        std::string bare = name.substr(0, name.size() - kExe.size());
        if (platform::fileExists(platform::joinPath(folder, bare))) return bare;
    }
    return {};
}

bool copyReplacing(const std::string& fromFolder, const std::string& toFolder,
                   const std::string& name) {
    std::string installed = installedName(fromFolder, name);
    if (installed.empty()) return false;  // a missing file is skipped
    // The target takes the installed name, so a file found without ".exe" keeps that name in the
    // live-update folder.
    return platform::copyFile(platform::joinPath(fromFolder, installed),
                              platform::joinPath(toFolder, installed), true);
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
    // The language folder is made first so the "language/..." entries have somewhere to go.
    platform::makeDirectories(platform::joinPath(folder_, app::kLanguageFolder));
    int copied = 0;
    for (const char* name : liveUpdateFileList()) {
        // Nothing from the "NULL" marker onward is copied.
        if (std::string_view(name) == kLiveUpdateListEnd) break;
        if (copyReplacing(programFolder_, folder_, name)) ++copied;
    }
    // Both names are also in kFiles, so they are copied a second time here, and each success adds
    // to the count again.
    for (const char* name : {app::kUpdaterProgram, app::kConsumerIniFile}) {
        if (copyReplacing(programFolder_, folder_, name)) ++copied;
    }
    return copied;
}

void LiveUpdate::writeSettings(std::string* title) {
    app::writeLiveUpdatePath(folder_);
    // This overwrites the previous run's value with "0", which is why rememberPreviousRun must
    // read it beforehand.
    app::writeConfigText(app::keys::kLiveUpdateButton, "0");
    app::writeConfigText(app::keys::kWorkDir, programFolder_);
    if (title) *title = app::liveUpdateTitle();
    app::writeConfigText(app::keys::kFullPath,
                         platform::joinPath(programFolder_, app::kProgramFileName));
}

std::unique_ptr<platform::Process> LiveUpdate::startUpdater() {
    std::string installed = installedName(folder_, app::kUpdaterProgram);
    if (installed.empty()) return nullptr;
    // The path is quoted so a folder containing spaces stays one command-line argument.
    return platform::Process::start("\"" + platform::joinPath(folder_, installed) + "\"");
}

void LiveUpdate::rememberPreviousRun() {
    // Only the first call reads the value; later calls keep it, so a call after writeSettings
    // cannot capture its "0".
    if (!previousRunButton_) previousRunButton_ = app::liveUpdateButton();
}

std::unique_ptr<platform::Process> LiveUpdate::automaticCheck(std::string* title) {
    copyProgramFiles();
    writeSettings(title);
    // With no remembered value, the consumer.ini just copied into the folder is read; any nonzero
    // value skips the updater.
    int button = previousRunButton_
                     ? *previousRunButton_
                     : app::liveUpdateButton(platform::joinPath(folder_, app::kConsumerIniFile));
    if (button != 0) return nullptr;
    return startUpdater();
}

std::unique_ptr<platform::Process> LiveUpdate::update() {
    copyProgramFiles();
    writeSettings();
    // Overrides the "0" that writeSettings just stored, before the updater starts.
    app::writeLiveUpdateButton(true);
    return startUpdater();
}

}  // namespace velloran::shell
