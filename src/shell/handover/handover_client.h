// velloran-cli's side of the hand-over: a catalogue command given while a
// control panel (the desktop program or `velloran-cli serve`) runs in the
// same program folder is sent to that panel's main window, which runs it as
// its Shared Folder page would; the command waits for the outcome, showing
// the progress that comes back, and prints it as if it had run the command
// itself.
#pragma once

#include "catalogue/page/catalogue_request.h"
#include "catalogue/scan/scan_observer.h"

#include <atomic>
#include <chrono>
#include <string>

namespace velloran::shell::handover {

// How long a panel may take to accept a request before the command gives up
// (VELLORAN_PANEL_TIMEOUT_MS overrides it).
inline constexpr std::chrono::milliseconds kDefaultAnswerTimeout{10000};
std::chrono::milliseconds answerTimeout();

enum class HandoverResult {
    NoPanel,     // no panel runs in this program folder: run the command here
    Done,        // the panel ran it: `outcome` says how it went
    NoAnswer,    // a panel runs here but did not accept the request in time
    PanelEnded,  // the panel ended before the request was finished
    Declined,    // the panel runs no Shared Folder page
};

struct HandoverReply {
    HandoverResult result = HandoverResult::NoPanel;
    catalogue::page::CatalogueOutcome outcome;
    std::string panelTitle;  // the panel's window title
};

// Hands `request` to the panel of `programFolder` (a real path) and waits for
// its outcome. Progress and status lines go to `display` (may be null). When
// `interrupted` becomes true the panel is asked to cancel, and the outcome
// that follows (usually Cancelled) is returned.
HandoverReply handOverToPanel(const catalogue::page::CatalogueRequest& request,
                              const std::string& programFolder,
                              catalogue::scan::ScanObserver* display,
                              const std::atomic<bool>& interrupted,
                              std::chrono::milliseconds timeout = answerTimeout());

}  // namespace velloran::shell::handover
