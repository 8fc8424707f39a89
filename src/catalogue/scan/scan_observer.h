// What a scan job shows while it runs. The Shared Folder page implements this
// and moves each call onto its UI thread; the headless commands print from it.
// Every call comes from the job's worker thread. All methods have empty
// defaults so that an implementation takes only what it shows.
#pragma once

#include "catalogue/scan/classification.h"

#include <string>
#include <vector>

namespace velloran::catalogue::scan {

// The running counts of a job and what it works on now, as the progress
// coalescer hands them on.
struct ScanProgress {
    long files = 0;    // catalogued so far
    long folders = 0;  // entered so far
    long audio = 0;
    long video = 0;
    long pictures = 0;
    std::string path;    // the file being scanned ("" before the first)
    std::string folder;  // the folder being walked
};

// The word in the page's scan label.
enum class ScanLabel {
    None,      // cleared
    Scanning,  // language text "Scanning_Word" (adding a folder)
    Refresh,   // language text "Refresh_Word" (refresh jobs, upgrade)
};

class ScanObserver {
  public:
    virtual ~ScanObserver() = default;

    // The buttons Add, Delete, Delete All, Refresh and Refresh All.
    virtual void setButtonsEnabled(bool /*enabled*/) {}
    virtual void setCancelVisible(bool /*visible*/) {}
    // The busy animation, playing from the first to the last frame, repeating.
    virtual void setAnimationPlaying(bool /*playing*/) {}
    virtual void setScanLabel(ScanLabel /*label*/) {}
    // The status line: the server status text (two TABs, two spaces, then the
    // language text "Server_Status_Words").
    virtual void showServerStatus() {}
    // The status line: a fixed text such as "Updating DATABASE".
    virtual void setStatusText(const std::string& /*text*/) {}
    // The status line: the full path of the file being scanned (per file, as
    // fileCatalogued; a display takes ScanProgress::path).
    virtual void showScanningPath(const std::string& /*path*/) {}
    virtual void repaint() {}

    // A shared folder was appended to the page's list by a job.
    virtual void sharedFolderListed(const std::string& /*path*/) {}

    // Counting for progress displays: one call per catalogued file and per
    // folder that the walk enters. These come as fast as the walk goes (a
    // hundred thousand a second): a display takes scanProgress instead.
    virtual void fileCatalogued(FileKind /*kind*/, const std::string& /*path*/) {}
    virtual void folderEntered(const std::string& /*folder*/) {}
    // The same, coalesced by the job: at most one call every 50 ms while the
    // walk goes on, and a last one with the final counts before the page is
    // restored.
    virtual void scanProgress(const ScanProgress& /*progress*/) {}

    // The upgrade: hide the main window and open the "Upgrade " progress
    // dialog; at the end close it, show "Upgrade_db_Over_Message_Words" with the
    // caption "Finished!", and show the main window again.
    virtual void requestMainWindowHidden(bool /*hidden*/) {}
    virtual void setUpgradeDialogOpen(bool /*open*/) {}
    // A text the finished message must add (once), given just before it:
    // the old catalogue could not be read and was kept.
    virtual void upgradeNotice(const std::string& /*text*/) {}
    virtual void showUpgradeFinished() {}

    // A refresh could not read these shared folders and kept their rows; the
    // page's status line shows page::unreachableFoldersWarning of them (after
    // the server status).
    virtual void sharedFoldersUnreachable(const std::vector<std::string>& /*folders*/) {}

    // The job has run its whole frame (the page may start the next thing).
    virtual void jobFinished() {}
};

}  // namespace velloran::catalogue::scan
