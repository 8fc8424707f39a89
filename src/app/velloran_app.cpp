#include "app/velloran_app.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/config_keys.h"
#include "app/configuration.h"
#include "app/folders.h"
#include "app/media_files_texts.h"
#include "app/scan_type_list.h"
#include "app/server_interface.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/text.h"
#include "platform/window_bus.h"

namespace velloran::app {

CVelloranApp::CVelloranApp() {
    computeConfigurationPaths();
    loadBrandName();
    loadMediaFilesTexts();
    defaultServerName_ = defaultServerName(currentBrand());
}

CVelloranApp::~CVelloranApp() = default;

// The start-up sequence. Its order matters to the server and to a second
// start: the default file types, the image library's keys, the server's name
// file and the working folders come first; then the environment and the
// instance check; only a claimed instance writes the exit flag and goes on to
// the windows. Control containment, 3-D controls and the rich-edit library
// need no set-up with Qt.
bool CVelloranApp::InitInstance() {
    ResetScanTypeList();
    imageLibraryKeys_.write(platform::currentDirectory());
    createServerNameFile();
    createWorkingFolders();
    liveUpdateFolder_ = LiveUpdateFolder();
    computeConfigurationPaths();
    if (!initialiseEnvironment()) return false;

    // A brand that is none of the three shows no window at all, the drop
    // window included.
    const BrandTraits* brand = currentBrandTraits();
    if (ui_ && brand && brand->hasDropWindow) ui_->createDropWindow(*brand);

    sheetCaption_ = languageText("PropertySheet", "Title");

    if (!brand) {
        outcome_ = StartOutcome::UnknownBrand;
        return false;
    }
    if (ui_) ui_->runMainSheet(*brand, sheetCaption_);
    outcome_ = StartOutcome::SheetClosed;
    return false;
}

// Undoes start-up, in this order. Only "AVServer" is closed here: the other
// mutexes stay claimed until the process ends, so that the catalogue's and
// the list fill's users find them to the last moment.
int CVelloranApp::ExitInstance() {
    imageLibraryKeys_.restore();
    if (comStarted_) {
        platform::comUninitialize();
        comStarted_ = false;
    }
    instanceMutex_.reset();
    if (socketsStarted_) {
        platform::socketsCleanup();
        socketsStarted_ = false;
    }
    if (auto window = platform::findWindow({}, kContentAggregationTitle)) {
        platform::postMessage(*window, platform::WM_CLOSE, 0, 0);
    }
    if (oleStarted_) {
        platform::oleUninitialize();
        oleStarted_ = false;
    }
    return 0;
}

bool CVelloranApp::ownsInstance() const {
    return instanceMutex_ && catalogueMutex_ && alternateMutex_ && listFillMutex_ &&
           outcome_ != StartOutcome::AlreadyRunning;
}

void CVelloranApp::createServerNameFile() {
    const std::string path = platform::joinPath(platform::currentDirectory(), kServerNameFile);
    // A brand that is none of the three has no default name, and its start
    // ends before any window; an empty name file written now would stay and
    // leave the server nameless after the brand is set right.
    if (defaultServerName_.empty() || platform::fileExists(path)) return;
    platform::writeFileAtomic(path, defaultServerName_);
}

bool CVelloranApp::initialiseEnvironment() {
    if (!platform::oleInitialize()) {
        outcome_ = StartOutcome::OleFailed;
        if (ui_) {
            ui_->showMessage("Ole Initialization Failed");
        } else {
            std::fputs("Ole Initialization Failed\n", stderr);
        }
        return false;
    }
    oleStarted_ = true;
    comStarted_ = platform::comInitialize();
    if (!platform::socketsStartup(2, 2)) {
        outcome_ = StartOutcome::SocketsFailed;
        std::printf("Failed to load Winsock library!\n");
        std::fflush(stdout);
        return false;
    }
    socketsStarted_ = true;
    // A server left running closes; the running instance (if any)
    // restarts its own server within one watchdog period.
    if (auto server = platform::findWindow({}, kServerWindowTitle)) {
        platform::postMessage(*server, platform::WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!claimInstance()) {
        outcome_ = StartOutcome::AlreadyRunning;
        return false;
    }
    writeServerExitFlag(false);
    return true;
}

bool CVelloranApp::claimInstance() {
    // Any name that already exists means another instance runs: end quietly.
    // A mutex that cannot be created at all does not stop start-up.
    auto claim = [](const char* name, std::unique_ptr<platform::NamedMutex>& handle) {
        bool existed = false;
        handle = platform::NamedMutex::create(name, &existed);
        return !existed;
    };
    return claim(kInstanceMutex, instanceMutex_) && claim(kCatalogueMutex, catalogueMutex_) &&
           claim(kAlternateMutex, alternateMutex_) && claim(kListFillMutex, listFillMutex_);
}

}  // namespace velloran::app
