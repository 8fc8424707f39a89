// Hands every call of a scan job's display to two observers, the page's own
// and a listener of one job (a command handed over from velloran-cli hears
// the progress of the job it asked for). Either may be null.
#pragma once

#include "catalogue/scan/scan_observer.h"

namespace velloran::catalogue::scan {

class ObserverTee final : public ScanObserver {
  public:
    ObserverTee(ScanObserver* first, ScanObserver* second) : first_(first), second_(second) {}

    void setButtonsEnabled(bool enabled) override;
    void setCancelVisible(bool visible) override;
    void setAnimationPlaying(bool playing) override;
    void setScanLabel(ScanLabel label) override;
    void showServerStatus() override;
    void setStatusText(const std::string& text) override;
    void showScanningPath(const std::string& path) override;
    void repaint() override;
    void sharedFolderListed(const std::string& path) override;
    void fileCatalogued(FileKind kind, const std::string& path) override;
    void folderEntered(const std::string& folder) override;
    void scanProgress(const ScanProgress& progress) override;
    void requestMainWindowHidden(bool hidden) override;
    void setUpgradeDialogOpen(bool open) override;
    void upgradeNotice(const std::string& text) override;
    void showUpgradeFinished() override;
    void sharedFoldersUnreachable(const std::vector<std::string>& folders) override;
    void jobFinished() override;

  private:
    template <typename Call>
    void both(Call call) {
        if (first_) call(*first_);
        if (second_) call(*second_);
    }

    ScanObserver* first_;
    ScanObserver* second_;
};

}  // namespace velloran::catalogue::scan
