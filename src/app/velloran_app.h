// The application object: owns the life of the process. Construction resolves
// the configuration and the brand; InitInstance prepares the machine, claims
// the instance and runs the main sheet; ExitInstance undoes start-up.
//
// The user-interface steps (the drop window, the main sheet and its modal run,
// the one message box) are calls on an AppUi that the Qt front end supplies.
// Without one the sequence runs headless: every step up to the sheet happens,
// the brand still decides whether the sheet would be shown, and nothing is
// displayed.
#pragma once

#include <memory>
#include <string>

#include "app/brand.h"
#include "app/image_library_keys.h"

namespace velloran::platform {
class NamedMutex;
}

namespace velloran::app {

class AppUi {
  public:
    virtual ~AppUi() = default;
    // Creates the drop window, moves it to screen position (700, 50) without
    // changing its size and shows it. Never called for a brand without one.
    virtual void createDropWindow(const BrandTraits& brand) = 0;
    // Builds the main sheet with `caption` and page 0 selected, makes it the
    // main window, links it with the drop window, runs it modally and destroys
    // it when its loop ends.
    virtual void runMainSheet(const BrandTraits& brand, const std::string& caption) = 0;
    // A message box with a fixed text (OLE initialisation failure).
    virtual void showMessage(const std::string& text) = 0;
};

// Where InitInstance stopped.
enum class StartOutcome {
    NotStarted,
    OleFailed,       // message box "Ole Initialization Failed"
    SocketsFailed,   // "Failed to load Winsock library!\n" on standard output
    AlreadyRunning,  // a named mutex already existed: ended silently
    UnknownBrand,    // no brand matched: nothing shown
    SheetClosed,     // the main sheet ran and closed (or would have, headless)
};

class CVelloranApp {
  public:
    // Resolves the configuration paths, the brand, the media files page's
    // texts and the brand's default server name.
    CVelloranApp();
    ~CVelloranApp();
    CVelloranApp(const CVelloranApp&) = delete;
    CVelloranApp& operator=(const CVelloranApp&) = delete;

    // The front end; nullptr runs headless. Not owned.
    void setUi(AppUi* ui) { ui_ = ui; }

    // Always false, so that the framework ends after the sheet closes (or at
    // once when start-up fails); see outcome() for why it ended.
    bool InitInstance();
    // Returns the exit code (0).
    int ExitInstance();

    StartOutcome outcome() const { return outcome_; }
    const std::string& DefaultServerName() const { return defaultServerName_; }
    const std::string& SheetCaption() const { return sheetCaption_; }
    // The live-update folder remembered at start-up (for the live update).
    const std::string& liveUpdateFolder() const { return liveUpdateFolder_; }
    // True while the instance mutexes are held by this object.
    bool ownsInstance() const;

  private:
    // Writes the brand's default name when the server has no name file yet.
    void createServerNameFile();
    // The environment and the instance; false ends start-up.
    bool initialiseEnvironment();
    bool claimInstance();

    AppUi* ui_ = nullptr;
    StartOutcome outcome_ = StartOutcome::NotStarted;
    std::string defaultServerName_;
    std::string sheetCaption_;
    std::string liveUpdateFolder_;
    ImageLibraryKeys imageLibraryKeys_;
    bool oleStarted_ = false;
    bool comStarted_ = false;
    bool socketsStarted_ = false;
    std::unique_ptr<platform::NamedMutex> instanceMutex_;   // "AVServer"
    std::unique_ptr<platform::NamedMutex> catalogueMutex_;  // "DBSYNICMUTEX"
    std::unique_ptr<platform::NamedMutex> alternateMutex_;  // "ALTERNATEMUTEX"
    // "ThreadMutex" is created too; its handle is not kept by the original
    // design, but a POSIX name only exists while a handle is open, so the
    // handle is held (and never used) for the life of the process.
    std::unique_ptr<platform::NamedMutex> listFillMutex_;
};

}  // namespace velloran::app
