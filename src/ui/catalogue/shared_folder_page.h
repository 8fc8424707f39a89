// The Shared Folder page: the shared folders, their commands (Add through the
// folder chooser, Refresh, Refresh All, Delete, Delete All, Cancel), the
// scheduled refresh, the scan's progress and the one-time upgrade of an
// earlier release's catalogue. The work is done by SharedFolderCore on its
// worker threads; the page only shows what it reports, so the window never
// waits on a scan, a publish or the watcher.
#pragma once

#include "browser/folder_places.h"
#include "catalogue/page/shared_folder_core.h"
#include "catalogue/schedule/scheduler.h"
#include "catalogue/scan/scan_observer.h"
#include "catalogue/watch/watch_observer.h"
#include "ui/catalogue/error_info_dialog.h"
#include "ui/catalogue/folder_chooser_dialog.h"
#include "ui/catalogue/scheduler_dialog.h"
#include "ui/catalogue/upgrade_wait_dialog.h"
#include "ui/shell/sheet_page.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace velloran::ui {

class ElidedLabel;
class QueuedScanObserver;
class ScanAnimation;

class SharedFolderPage : public SheetPage,
                         private catalogue::scan::ScanObserver,
                         private catalogue::watch::WatchObserver,
                         private catalogue::SchedulerHost,
                         private catalogue::SchedulerActions {
    Q_OBJECT
  public:
    struct Options {
        // Run the page's start (take back, list, scheduler, watcher, upgrade)
        // when it is built.
        bool initialise = true;
        catalogue::videoindex::VideoIndexController* videoIndex = nullptr;
        // null = the folder change watcher.
        std::unique_ptr<catalogue::scan::WatcherControl> watcher;
        // The folder chooser's top items; empty = the places of this computer.
        std::vector<browser::Place> chooserPlaces;
    };
    explicit SharedFolderPage(QWidget* parent = nullptr);
    SharedFolderPage(Options options, QWidget* parent = nullptr);
    ~SharedFolderPage() override;

    // The page's start; called by the constructor unless Options said not to.
    void initialise();

    // True while a scan job runs or a command of the page is in hand.
    bool working() const;

    // What a job started elsewhere reports through, so that the page shows
    // it as one of its own. Calls may come from any thread.
    catalogue::scan::ScanObserver* jobObserver();
    // The core also runs the catalogue commands velloran-cli hands over to
    // the main window (its CatalogueRequestRunner): their jobs show here as
    // the page's own, and handedOverFinished reports each end.
    catalogue::page::SharedFolderCore& core() { return *core_; }

    // The widgets, for the tests and the screenshots.
    QTreeWidget* folderList() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* deleteAllButton() const { return deleteAll_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* refreshAllButton() const { return refreshAll_; }
    QPushButton* schedulerButton() const { return scheduler_; }
    QPushButton* cancelButton() const { return cancel_; }
    ScanAnimation* animation() const { return animation_; }
    QLabel* scanLabel() const { return scanLabel_; }
    ElidedLabel* statusLine() const { return status_; }
    QLabel* countLine() const { return counts_; }
    QLabel* scheduleLabel() const { return scheduleLabel_; }
    QTimer* refreshTimer() { return &refreshTimer_; }
    QTimer* upgradeTimer() { return &upgradeTimer_; }
    // The last context menu, chooser, scheduler and wait dialogs opened.
    QMenu* contextMenu() const { return menu_; }
    FolderChooserDialog* chooser() const { return chooser_; }
    SchedulerDialog* schedulerDialog() const { return schedulerDialog_; }
    UpgradeWaitDialog* upgradeDialog() const { return upgradeDialog_; }
    ErrorInfoDialog* errorDialog() const { return errorDialog_; }

    // Message box captions.
    static constexpr char kWarningCaption[] = "Warning!";
    static constexpr char kFinishedCaption[] = "Finished!";

  public slots:
    // The page's commands, as its buttons run them. Jobs started elsewhere
    // through the same core show here too.
    void onAdd();
    void onRefresh();
    void onRefreshAll();
    void onDelete();
    void onDeleteAll();
    void onScheduler();
    void onCancel();
    // Opens the error information of a listed folder.
    void showErrorInformation(const QString& folder);
    // Shows the context menu for the list position `pos` (viewport
    // coordinates); nothing when it hits no item.
    void showContextMenu(const QPoint& pos);

  signals:
    // The main window hides for the upgrade (WM_REQUEST_HIDE) and shows
    // itself again at its end (WM_REQUEST_SHOW).
    void mainWindowHideRequested();
    void mainWindowShowRequested();
    // A scan job has run its whole frame.
    void scanJobFinished();
    // A command of the page has been carried out on the worker.
    void commandFinished(int result);
    // A command handed over from velloran-cli (through the main window) has
    // been carried out by this page's core; the list shows its result.
    void handedOverFinished();
    // The page's start has read the shared folders.
    void initialised();

  private:
    void build();
    void setButtonsState();
    void setCommandInHand(bool inHand);
    void afterCommand(catalogue::page::CommandResult result);
    void reloadList();
    std::vector<std::string> selectedFolders() const;
    void showMessage(const QString& caption, const QString& text, bool information,
                     std::function<void()> closed = {});
    void onChooserFinished(int result);
    // Add after the watcher was stopped: the check, then the job.
    void startAdd(const std::string& folder, const std::string& name);
    void onTimer(int id);
    // Runs `command` on the core with the completion back on this thread.
    void runCommand(const std::function<void(catalogue::page::SharedFolderCore&,
                                             catalogue::page::SharedFolderCore::Done)>& command);

    // ScanObserver, on the UI thread.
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
    // WatchObserver, on the UI thread.
    void watchProblem(const std::string& folder, const std::string& reason, long others) override;
    void changesLost(const std::string& folder) override;
    // SchedulerHost
    bool setTimer(int id, uint32_t intervalMs) override;
    void killTimer(int id) override;
    void setScheduleLabel(const std::string& text) override;
    // SchedulerActions
    bool scanJobRunning() override;
    void startScheduledRefreshAll() override;
    void startUpgradeRebuild() override;

    std::unique_ptr<QueuedScanObserver> queued_;
    std::unique_ptr<catalogue::page::SharedFolderCore> core_;
    std::vector<browser::Place> chooserPlaces_;
    std::string upgradeNotice_;  // added to the upgrade's finished message
    bool jobShown_ = false;      // the job's frame has disabled the buttons
    int commandsInHand_ = 0;     // commands posted to the worker, not yet back

    QTreeWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* refreshAll_ = nullptr;
    QPushButton* scheduler_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ScanAnimation* animation_ = nullptr;
    QLabel* scanLabel_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* scheduleLabel_ = nullptr;
    QTimer refreshTimer_;  // timer 1: the scheduled refresh
    QTimer upgradeTimer_;  // timer 3: the rebuild after the catalogue check
    QPointer<QMenu> menu_;
    QPointer<FolderChooserDialog> chooser_;
    QPointer<SchedulerDialog> schedulerDialog_;
    QPointer<UpgradeWaitDialog> upgradeDialog_;
    QPointer<ErrorInfoDialog> errorDialog_;
};

}  // namespace velloran::ui
