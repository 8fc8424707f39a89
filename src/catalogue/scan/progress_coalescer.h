// Stands between a scan job and its observer: every call passes straight
// through, and the per-file calls (fileCatalogued, showScanningPath,
// folderEntered) are also summed into a ScanProgress that goes on at most
// once per interval, so that no front has to throttle a walk of a hundred
// thousand files a second on its own.
#pragma once

#include "catalogue/scan/scan_observer.h"

#include <chrono>
#include <functional>

namespace velloran::catalogue::scan {

class ProgressCoalescer final : public ScanObserver {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kInterval{50};

    // `next` may be null (then only the counts are kept). `clock` is for the
    // tests; "" = the steady clock.
    explicit ProgressCoalescer(ScanObserver* next, Clock clock = {},
                               std::chrono::milliseconds interval = kInterval);

    // Hands on the counts now if anything changed since the last hand-over.
    void flush();
    const ScanProgress& progress() const { return progress_; }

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
    void changed();
    std::chrono::steady_clock::time_point now() const;

    ScanObserver* next_;
    Clock clock_;
    std::chrono::milliseconds interval_;
    ScanProgress progress_;
    bool pending_ = false;
    bool handedOver_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace velloran::catalogue::scan
