// Observers for worker threads that hand every call on to an observer living
// on the UI thread, queued, never waiting on it. The per-file calls of a scan
// (a hundred thousand a second) are not handed on: the job coalesces them
// into scanProgress, which is.
#pragma once

#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_observer.h"
#include "catalogue/watch/watch_observer.h"

#include <QObject>
#include <QPointer>

namespace velloran::ui {

class QueuedScanObserver final : public catalogue::scan::ScanObserver,
                                 public catalogue::watch::WatchObserver,
                                 public catalogue::publish::PublishObserver {
  public:
    // `context` lives on the UI thread and owns (or outlives) the targets;
    // calls still queued when it is destroyed are dropped.
    QueuedScanObserver(QObject* context, catalogue::scan::ScanObserver* scan,
                       catalogue::watch::WatchObserver* watch = nullptr);

    // ScanObserver
    void setButtonsEnabled(bool enabled) override;
    void setCancelVisible(bool visible) override;
    void setAnimationPlaying(bool playing) override;
    void setScanLabel(catalogue::scan::ScanLabel label) override;
    void showServerStatus() override;
    void setStatusText(const std::string& text) override;
    void repaint() override;
    void sharedFolderListed(const std::string& path) override;
    void scanProgress(const catalogue::scan::ScanProgress& progress) override;
    void requestMainWindowHidden(bool hidden) override;
    void setUpgradeDialogOpen(bool open) override;
    void upgradeNotice(const std::string& text) override;
    void showUpgradeFinished() override;
    void sharedFoldersUnreachable(const std::vector<std::string>& folders) override;
    void jobFinished() override;
    // WatchObserver
    void burstPublished(long paths, bool serverNotified) override;
    void watchProblem(const std::string& folder, const std::string& reason, long others) override;
    void changesLost(const std::string& folder) override;
    // PublishObserver (the deletes' publish)
    void publishStatus(const std::string& text) override;

  private:
    template <typename F>
    void post(F call);

    QObject* context_;
    catalogue::scan::ScanObserver* scan_;
    catalogue::watch::WatchObserver* watch_;
};

}  // namespace velloran::ui
