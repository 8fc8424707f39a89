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
    computeConfigurationPaths();                             // A1
    loadBrandName();                                         // A2
    loadMediaFilesTexts();                                   // A3
    defaultServerName_ = defaultServerName(currentBrand());  // A4
}

CVelloranApp::~CVelloranApp() = default;

bool CVelloranApp::InitInstance() {
    // B1 (ActiveX control containment) has no counterpart here.
    ResetScanTypeList();                                    // B2
    imageLibraryKeys_.write(platform::currentDirectory());  // B3
    createServerNameFile();                                 // B4
    createWorkingFolders();                                 // B5
    liveUpdateFolder_ = LiveUpdateFolder();
    computeConfigurationPaths();                 // B6
    if (!initialiseEnvironment()) return false;  // B7
    // B8 (3-D controls, the rich-edit library) has no counterpart here.

    const BrandTraits* brand = currentBrandTraits();
    // B9: a brand that is none of the three shows no window at all, the drop
    // window included.
    if (ui_ && brand && brand->hasDropWindow) ui_->createDropWindow(*brand);

    sheetCaption_ = languageText("PropertySheet", "Title");  // B10

    if (!brand) {  // B11
        outcome_ = StartOutcome::UnknownBrand;
        return false;
    }
    if (ui_) ui_->runMainSheet(*brand, sheetCaption_);  // B11, B12
    outcome_ = StartOutcome::SheetClosed;
    return false;
}

int CVelloranApp::ExitInstance() {
    imageLibraryKeys_.restore();  // C1
    if (comStarted_) {            // C2
        platform::comUninitialize();
        comStarted_ = false;
    }
    instanceMutex_.reset();  // C3
    if (socketsStarted_) {   // C4
        platform::socketsCleanup();
        socketsStarted_ = false;
    }
    if (auto window = platform::findWindow({}, kContentAggregationTitle)) {  // C5
        platform::postMessage(*window, platform::WM_CLOSE, 0, 0);
    }
    if (oleStarted_) {  // C6: what the framework's own exit ends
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
    if (platform::fileExists(path)) return;
    platform::writeFileAtomic(path, defaultServerName_);
}

bool CVelloranApp::initialiseEnvironment() {
    if (!platform::oleInitialize()) {  // B7.1
        outcome_ = StartOutcome::OleFailed;
        if (ui_) {
            ui_->showMessage("Ole Initialization Failed");
        } else {
            std::fputs("Ole Initialization Failed\n", stderr);
        }
        return false;
    }
    oleStarted_ = true;
    comStarted_ = platform::comInitialize();  // B7.2
    if (!platform::socketsStartup(2, 2)) {    // B7.3
        outcome_ = StartOutcome::SocketsFailed;
        std::printf("Failed to load Winsock library!\n");
        std::fflush(stdout);
        return false;
    }
    socketsStarted_ = true;
    // B7.4: a server left running closes; the running instance (if any)
    // restarts its own server within one watchdog period.
    if (auto server = platform::findWindow({}, kServerWindowTitle)) {
        platform::postMessage(*server, platform::WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!claimInstance()) {  // B7.5
        outcome_ = StartOutcome::AlreadyRunning;
        return false;
    }
    writeServerExitFlag(false);  // B7.6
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
