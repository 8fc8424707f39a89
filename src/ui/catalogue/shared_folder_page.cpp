/*
 * Runs the Shared Folder page: its widgets, its commands and the reports of the scan jobs and the
 * watcher. Each command goes to the SharedFolderCore with a completion callback that is queued
 * back to this thread, where the list is reloaded from the core and the buttons are set again.
 * commandsInHand_ counts commands between their start and their completion, and jobShown_ follows
 * the job's button state. Together with the scan globals these make working(), which blocks new
 * commands. Timers and the scheduler are run through catalogue functions that call back into this
 * page's methods.
 */
#include "ui/catalogue/shared_folder_page.h"

#include "app/process_flags.h"
#include "catalogue/page/unreachable_folders.h"
#include "catalogue/scan/chosen_folder.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/scan_jobs.h"
#include "platform/text.h"
#include "ui/catalogue/elided_label.h"
#include "ui/catalogue/error_info_dialog.h"
#include "ui/catalogue/folder_chooser_dialog.h"
#include "ui/catalogue/language.h"
#include "ui/catalogue/queued_observers.h"
#include "ui/catalogue/scan_animation.h"
#include "ui/catalogue/scheduler_dialog.h"
#include "ui/catalogue/upgrade_wait_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace velloran::ui {

namespace {

namespace cat = velloran::catalogue;
using cat::page::CommandResult;

constexpr char kPage[] = "SharedFolderTag";
constexpr char kMenu[] = "MenuName";
constexpr char kMessages[] = "MessageWords";

QString pageText(const char* key) {
    return languageQText(kPage, key);
}

}  // namespace

// Delegates with default options.
SharedFolderPage::SharedFolderPage(QWidget* parent) : SharedFolderPage(Options{}, parent) {}

SharedFolderPage::SharedFolderPage(Options options, QWidget* parent) : SheetPage(parent) {
    // The queued observer is made before the core so that the core's reports reach this page only
    // through the UI thread's event queue. The casts pick the two observer bases of this page as
    // the targets.
    queued_ =
        std::make_unique<QueuedScanObserver>(this, static_cast<cat::scan::ScanObserver*>(this),
                                             static_cast<cat::watch::WatchObserver*>(this));
    cat::page::SharedFolderCoreSetup setup;
    setup.observer = queued_.get();
    setup.watchObserver = queued_.get();
    setup.publishObserver = queued_.get();
    setup.videoIndex = options.videoIndex;
    setup.watcher = std::move(options.watcher);
    // A command handed over from velloran-cli ran on the core: the list
    // shows what it left.
    setup.requestFinished = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                reloadList();
                setButtonsState();
                emit handedOverFinished();
            },
            Qt::QueuedConnection);
    };
    // Kept for every later Add, which passes the places to a new chooser.
    chooserPlaces_ = std::move(options.chooserPlaces);
    core_ = std::make_unique<cat::page::SharedFolderCore>(std::move(setup));
    // Widgets are built before initialise, which hides cancel_ and reloads list_.
    build();
    // Both timers go to onTimer with the catalogue's id for that timer, so the catalogue tells
    // them apart.
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { onTimer(cat::kRefreshTimerId); });
    connect(&upgradeTimer_, &QTimer::timeout, this, [this] { onTimer(cat::kUpgradeTimerId); });
    // Without this option the caller is expected to call initialise itself.
    if (options.initialise) initialise();
}

SharedFolderPage::~SharedFolderPage() {
    refreshTimer_.stop();
    upgradeTimer_.stop();
    // A scan still running when the window goes is cancelled, which takes the
    // working copy back: the program ends soon and nothing is left half-done.
    if (cat::scan::ScanJobs::busy()) cat::scan::CancelFlag.store(1);
    // Waits for the commands in hand and the job and stops the watcher; what
    // they still report is dropped with this object.
    core_.reset();
    delete upgradeDialog_;  // a window of its own
}

void SharedFolderPage::build() {
    setWindowTitle(pageText("Tag_Name"));  // the tab's caption
    auto* folders = new QGroupBox(pageText("Shared_Folder_Group_Name"), this);
    list_ = new QTreeWidget(folders);
    list_->setColumnCount(1);
    list_->setHeaderLabels({pageText("Shared_Folder_Column_Name")});
    // The single column starts 300 pixels wide.
    list_->header()->resizeSection(0, 300);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A right-click emits customContextMenuRequested instead of showing a default menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QTreeWidget::customContextMenuRequested, this,
            &SharedFolderPage::showContextMenu);

    add_ = new QPushButton(pageText("Add_Button_Name"), folders);
    refresh_ = new QPushButton(pageText("Refresh_Folder_Button_Name"), folders);
    refreshAll_ = new QPushButton(pageText("Refresh_All_Button_Name"), folders);
    delete_ = new QPushButton(pageText("Delete_Folder_Button_Name"), folders);
    deleteAll_ = new QPushButton(pageText("Delete_All_Button_Name"), folders);
    cancel_ = new QPushButton(pageText("Cancel_Button_Name"), folders);
    connect(add_, &QPushButton::clicked, this, &SharedFolderPage::onAdd);
    connect(refresh_, &QPushButton::clicked, this, &SharedFolderPage::onRefresh);
    connect(refreshAll_, &QPushButton::clicked, this, &SharedFolderPage::onRefreshAll);
    connect(delete_, &QPushButton::clicked, this, &SharedFolderPage::onDelete);
    connect(deleteAll_, &QPushButton::clicked, this, &SharedFolderPage::onDeleteAll);
    connect(cancel_, &QPushButton::clicked, this, &SharedFolderPage::onCancel);

    // The list grows with the page; the buttons keep to its right edge.
    auto* buttons = new QVBoxLayout;
    // Cancel is kept apart below a stretch, at the bottom of the button column.
    for (QPushButton* b : {add_, refresh_, refreshAll_, delete_, deleteAll_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto* folderLayout = new QHBoxLayout(folders);
    folderLayout->addWidget(list_, 1);
    folderLayout->addLayout(buttons);

    auto* advance = new QGroupBox(pageText("Advance_Group_Name"), this);
    scheduler_ = new QPushButton(pageText("Scheduler_Button_Name"), advance);
    connect(scheduler_, &QPushButton::clicked, this, &SharedFolderPage::onScheduler);
    scheduleLabel_ = new QLabel(advance);
    auto* advanceLayout = new QHBoxLayout(advance);
    advanceLayout->addWidget(scheduler_);
    // The schedule label takes half of the width the page gains.
    advanceLayout->addWidget(scheduleLabel_, 1);
    advanceLayout->addStretch(1);

    auto* statusGroup = new QGroupBox(pageText("Status_Group_Name"), this);
    animation_ = new ScanAnimation(statusGroup);
    scanLabel_ = new QLabel(statusGroup);
    scanLabel_->setMinimumWidth(90);
    status_ = new ElidedLabel(statusGroup);
    counts_ = new QLabel(statusGroup);
    // Plain text, so the formatted counts are never read as markup.
    counts_->setTextFormat(Qt::PlainText);
    auto* statusLayout = new QGridLayout(statusGroup);
    // The animation spans both rows of the status grid, vertically centred.
    statusLayout->addWidget(animation_, 0, 0, 2, 1, Qt::AlignVCenter);
    statusLayout->addWidget(scanLabel_, 0, 1);
    statusLayout->addWidget(counts_, 0, 2);
    statusLayout->addWidget(status_, 1, 1, 1, 2);
    // Only the counts column takes extra width; the status line spans it too.
    statusLayout->setColumnStretch(2, 1);

    auto* page = new QVBoxLayout(this);
    // The folder group takes all the height the page gains.
    page->addWidget(folders, 1);
    page->addWidget(advance);
    page->addWidget(statusGroup);
}

void SharedFolderPage::initialise() {
    // 1. Cancel shows only while a job runs.
    cancel_->hide();
    // 5. The schedule in force.
    cat::armScheduler(*this);
    // 6. The server status.
    showServerStatus();
    // 2-4, 7, 8: the take-back, the folders, the catalogue check and the
    // upgrade or the watcher, on the worker.
    ++commandsInHand_;
    setButtonsState();
    core_->initialise([this](cat::page::InitialiseResult result) {
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                --commandsInHand_;
                reloadList();
                setButtonsState();
                // 9. A folder table made anew: warn, then rebuild.
                if (result.subfolderTableCreated)
                    setTimer(cat::kUpgradeTimerId, cat::kUpgradeTimerMs);
                emit initialised();
            },
            Qt::QueuedConnection);
    });
}

// Any one of these blocks the commands: a job showing, a command in hand, a busy job runner, or a
// scan state other than idle.
bool SharedFolderPage::working() const {
    return jobShown_ || commandsInHand_ > 0 || cat::scan::ScanJobs::busy() ||
           cat::scan::ScanState.load() != cat::scan::kScanIdle;
}

// Jobs get the queued observer, so they may report from their own threads.
cat::scan::ScanObserver* SharedFolderPage::jobObserver() {
    return queued_.get();
}

void SharedFolderPage::setButtonsState() {
    // Cancel and Scheduler are left out, so they stay usable while the others are disabled.
    bool enabled = !jobShown_ && commandsInHand_ == 0;
    for (QPushButton* b : {add_, delete_, deleteAll_, refresh_, refreshAll_})
        b->setEnabled(enabled);
}

void SharedFolderPage::reloadList() {
    // The core's list is the record; the view follows it, keeping the
    // selection of the folders that stay.
    std::vector<std::string> selected = selectedFolders();
    // Clearing deletes the old items; the selection survives only through the saved paths.
    list_->clear();
    for (const std::string& path : core_->list().items()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(path));
        if (std::find(selected.begin(), selected.end(), path) != selected.end())
            item->setSelected(true);
    }
}

// The paths come from the items' texts converted to std::string, which is the form the core's
// commands take.
std::vector<std::string> SharedFolderPage::selectedFolders() const {
    std::vector<std::string> out;
    // In the list's order, as the items stand.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->isSelected()) out.push_back(item->text(0).toStdString());
    }
    return out;
}

// The count rises here and falls in afterCommand, once the queued completion runs on this thread.
void SharedFolderPage::runCommand(
    const std::function<void(cat::page::SharedFolderCore&, cat::page::SharedFolderCore::Done)>&
        command) {
    ++commandsInHand_;
    setButtonsState();
    command(*core_, [this](CommandResult result) {
        QMetaObject::invokeMethod(
            this, [this, result] { afterCommand(result); }, Qt::QueuedConnection);
    });
}

void SharedFolderPage::afterCommand(CommandResult result) {
    --commandsInHand_;
    reloadList();
    setButtonsState();
    // A failed publish puts its warning after the server status on the status line.
    if (result == CommandResult::Failed) {
        setStatusText(app::languageText(kPage, "Server_Status_Words") + "  " +
                      cat::page::kPublishFailedWarning);
    }
    // The result is emitted as its integer value.
    emit commandFinished(static_cast<int>(result));
}

void SharedFolderPage::showMessage(const QString& caption, const QString& text, bool information,
                                   std::function<void()> closed) {
    // Opened window-modal without a nested event loop, so that the page's
    // timers and the job's reports go on meanwhile.
    auto* box = new QMessageBox(information ? QMessageBox::Information : QMessageBox::Warning,
                                caption, text, QMessageBox::Ok, this);
    // The box deletes itself once closed, so the page keeps no pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) connect(box, &QMessageBox::finished, this, [closed] { closed(); });
    box->open();
}

// ---- Commands

void SharedFolderPage::onAdd() {
    // A chooser already open also blocks a second Add.
    if (working() || chooser_) return;
    // The watcher is stopped while the chooser is open. onChooserFinished restarts it when nothing
    // was chosen.
    core_->stopWatcher();
    // Clears the chosen flag, so that only a choice made in this chooser leads to an add.
    cat::scan::ChosenFolderRecord::instance().setChosen(false);
    chooser_ = new FolderChooserDialog(this, chooserPlaces_);
    connect(chooser_, &QDialog::finished, this, &SharedFolderPage::onChooserFinished);
    chooser_->open();
}

void SharedFolderPage::onChooserFinished(int) {
    // Gone once the event loop comes round; the next Add opens a new one.
    if (chooser_) chooser_->deleteLater();
    chooser_ = nullptr;
    auto& record = cat::scan::ChosenFolderRecord::instance();
    auto last = record.last();
    // Cancelled, or no folder recorded: the watcher resumes and nothing is added.
    if (!record.chosen() || !last) {
        core_->startWatcher();
        return;
    }
    startAdd(last->path, last->displayName);
}

void SharedFolderPage::startAdd(const std::string& folder, const std::string& name) {
    ++commandsInHand_;
    setButtonsState();
    core_->add(folder, name, [this](CommandResult result) {
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                afterCommand(result);
                // The refusal warning is shown after the list and buttons are updated, without
                // blocking the page.
                if (result == CommandResult::Refused) {
                    showMessage(kWarningCaption, languageQText(kMessages, "Shared_Message_Words"),
                                false);
                }
            },
            Qt::QueuedConnection);
    });
}

void SharedFolderPage::onRefresh() {
    if (working()) return;
    std::vector<std::string> selected = selectedFolders();
    // An empty selection is passed on as it is; unlike Delete, no check is made here.
    runCommand([selected](auto& core, auto done) { core.refresh(selected, done); });
}

void SharedFolderPage::onRefreshAll() {
    if (working()) return;
    runCommand([](auto& core, auto done) { core.refreshAll(done); });
}

void SharedFolderPage::onDelete() {
    if (working()) return;
    std::vector<std::string> selected = selectedFolders();
    // With nothing selected no command starts, so the buttons never flicker.
    if (selected.empty()) return;
    runCommand([selected](auto& core, auto done) { core.deleteSelected(selected, done); });
}

void SharedFolderPage::onDeleteAll() {
    if (working()) return;
    runCommand([](auto& core, auto done) { core.deleteAll(done); });
}

void SharedFolderPage::onCancel() {
    // Only raises the shared flag; the running job reads it and stops itself, and its reports then
    // reset the buttons.
    cat::scan::CancelFlag.store(1);
}

void SharedFolderPage::onScheduler() {
    // Only one scheduler dialog at a time.
    if (schedulerDialog_) return;
    // The refresh timer is stopped while the dialog is open. onSchedulerButton then decides, from
    // the result, what runs next.
    killTimer(cat::kRefreshTimerId);
    schedulerDialog_ = new SchedulerDialog(this);
    connect(schedulerDialog_, &QDialog::finished, this, [this](int result) {
        schedulerDialog_->deleteLater();
        schedulerDialog_ = nullptr;
        bool accepted = result == QDialog::Accepted;
        // The dialog's result is handed over as a function that returns it.
        cat::onSchedulerButton(*this, [accepted] { return accepted; });
    });
    schedulerDialog_->open();
}

void SharedFolderPage::showContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = list_->itemAt(pos);
    // A right-click below the last item shows no menu.
    if (!item) return;
    QString folder = item->text(0);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* refresh = menu->addAction(languageQText(kMenu, "IDR_MOUSE_RESCAN"));
    QAction* remove = menu->addAction(languageQText(kMenu, "DIR_MOUSE_DELETE"));
    QAction* errors = menu->addAction(languageQText(kMenu, "DIR_MOUSE_SHOWERRORMESSAGE"));
    // The error information entry is never disabled; only refresh and delete depend on working().
    bool job = working();
    refresh->setEnabled(!job);
    remove->setEnabled(!job);
    // The commands work on the selection, which the click has made.
    connect(refresh, &QAction::triggered, this, &SharedFolderPage::onRefresh);
    connect(remove, &QAction::triggered, this, &SharedFolderPage::onDelete);
    connect(errors, &QAction::triggered, this, [this, folder] { showErrorInformation(folder); });
    menu_ = menu;
    menu->popup(list_->viewport()->mapToGlobal(pos));
}

void SharedFolderPage::showErrorInformation(const QString& folder) {
    // An error dialog still open is scheduled for deletion before the new one replaces it.
    if (errorDialog_) errorDialog_->deleteLater();
    errorDialog_ = new ErrorInfoDialog(folder.toStdString(), this);
    connect(errorDialog_, &QDialog::finished, errorDialog_, &QObject::deleteLater);
    errorDialog_->open();
}

// ---- Timers

void SharedFolderPage::onTimer(int id) {
    // The page is passed for both parameters.
    cat::onPageTimer(id, *this, *this);
}

bool SharedFolderPage::setTimer(int id, uint32_t intervalMs) {
    QTimer* timer = id == cat::kRefreshTimerId   ? &refreshTimer_
                    : id == cat::kUpgradeTimerId ? &upgradeTimer_
                                                 : nullptr;
    // An unknown id, or an interval beyond int's range, returns false and starts nothing. Example:
    // 3,000,000,000 ms is above 2,147,483,647, so it is refused, because QTimer takes an int.
    if (!timer || intervalMs > static_cast<uint32_t>(std::numeric_limits<int>::max())) return false;
    timer->start(static_cast<int>(intervalMs));
    return true;
}

void SharedFolderPage::killTimer(int id) {
    if (id == cat::kRefreshTimerId) refreshTimer_.stop();
    // Ids other than these two are ignored.
    if (id == cat::kUpgradeTimerId) upgradeTimer_.stop();
}

void SharedFolderPage::setScheduleLabel(const std::string& text) {
    scheduleLabel_->setText(QString::fromStdString(text).trimmed());
}

bool SharedFolderPage::scanJobRunning() {
    // The scheduler's check therefore also sees commands in hand, not just scan jobs.
    return working();
}

void SharedFolderPage::startScheduledRefreshAll() {
    // No working() check here; unlike the buttons, this path relies on its caller's check.
    runCommand([](auto& core, auto done) { core.scheduledRefreshAll(done); });
}

void SharedFolderPage::startUpgradeRebuild() {
    // With nothing shared there is nothing to rebuild (a new program folder):
    // no warning about a long wait that never comes.
    if (core_->list().empty()) return;
    // The rebuild starts once the user has read why.
    ++commandsInHand_;
    // Counted as in hand while the warning is open, so the buttons stay disabled. The count is
    // released just before runCommand raises it again.
    setButtonsState();
    showMessage(kWarningCaption, languageQText(kMessages, "Upgrade_db_Message_Words"), false,
                [this] {
                    --commandsInHand_;
                    runCommand([](auto& core, auto done) { core.refreshAll(done); });
                });
}

// ---- What the jobs report, on this thread

void SharedFolderPage::setButtonsEnabled(bool enabled) {
    // The job disables the buttons by reporting false, which marks the job as shown.
    jobShown_ = !enabled;
    setButtonsState();
}

void SharedFolderPage::setCancelVisible(bool visible) {
    cancel_->setVisible(visible);
}

void SharedFolderPage::setAnimationPlaying(bool playing) {
    animation_->setPlaying(playing);
    // The previous job's counts are cleared when a new job starts.
    if (playing) counts_->clear();
}

void SharedFolderPage::setScanLabel(cat::scan::ScanLabel label) {
    switch (label) {
        case cat::scan::ScanLabel::None:
            scanLabel_->clear();
            break;
        case cat::scan::ScanLabel::Scanning:
            scanLabel_->setText(pageText("Scanning_Word"));
            break;
        case cat::scan::ScanLabel::Refresh:
            scanLabel_->setText(pageText("Refresh_Word"));
            break;
    }
}

void SharedFolderPage::showServerStatus() {
    // setStatusText trims, so the leading tabs and spaces never reach the label.
    setStatusText("\t\t  " + app::languageText(kPage, "Server_Status_Words"));
}

void SharedFolderPage::setStatusText(const std::string& text) {
    status_->setText(QString::fromStdString(text).trimmed());
}

void SharedFolderPage::repaint() {
    update();
}

void SharedFolderPage::sharedFolderListed(const std::string&) {
    // The path is not used; the whole list is reloaded from the core.
    reloadList();
}

void SharedFolderPage::scanProgress(const cat::scan::ScanProgress& progress) {
    if (!progress.path.empty()) setStatusText(progress.path);
    // %1 takes the file count and %2 the folder count, each grouped by the locale. In an English
    // locale, for example, 12345 files shows as "12,345 files".
    QString format = languageQTextOr(kPage, "Scan_Count_Words", "%1 files in %2 folders");
    counts_->setText(format.arg(QLocale().toString(qlonglong(progress.files)),
                                QLocale().toString(qlonglong(progress.folders))));
}

void SharedFolderPage::requestMainWindowHidden(bool hidden) {
    if (hidden)
        emit mainWindowHideRequested();
    else
        emit mainWindowShowRequested();
}

void SharedFolderPage::setUpgradeDialogOpen(bool open) {
    if (open) {
        // A second open request while one is showing does nothing.
        if (upgradeDialog_) return;
        // A window of its own: the main window is hidden meanwhile.
        upgradeDialog_ = new UpgradeWaitDialog(nullptr);
        connect(upgradeDialog_, &QDialog::finished, upgradeDialog_, &QObject::deleteLater);
        upgradeDialog_->show();
    } else if (upgradeDialog_ && upgradeDialog_->isVisible()) {
        upgradeDialog_->done(1);
    }
}

void SharedFolderPage::upgradeNotice(const std::string& text) {
    // Kept until showUpgradeFinished appends it to the message once and clears it.
    upgradeNotice_ = text;
}

void SharedFolderPage::showUpgradeFinished() {
    QString text = languageQText(kMessages, "Upgrade_db_Over_Message_Words");
    if (!upgradeNotice_.empty()) text += "\n\n" + QString::fromStdString(upgradeNotice_);
    upgradeNotice_.clear();
    showMessage(kFinishedCaption, text, true);
}

void SharedFolderPage::sharedFoldersUnreachable(const std::vector<std::string>& folders) {
    // After the server status, so that the user sees both.
    setStatusText(app::languageText(kPage, "Server_Status_Words") + "  " +
                  cat::page::unreachableFoldersWarning(folders));
}

void SharedFolderPage::jobFinished() {
    reloadList();
    setButtonsState();
    emit scanJobFinished();
}

void SharedFolderPage::watchProblem(const std::string& folder, const std::string& reason,
                                    long others) {
    std::string where = folder;
    if (others > 0) where += " (and " + std::to_string(others) + " more folders)";
    // The advice depends on whether the refresh timer is running.
    std::string advice = cat::watch::watchProblemAdvice(reason, refreshTimer_.isActive());
    // Example: folder "/a" with 2 others, reason "r" and advice "x" gives "/a (and 2 more
    // folders): r. x". With no folder and no others, the reason alone is shown.
    setStatusText((where.empty() ? reason : where + ": " + reason) +
                  (advice.empty() ? "" : ". " + advice));
}

void SharedFolderPage::changesLost(const std::string& folder) {
    // A fixed English text, not taken from the language file.
    setStatusText(folder + ": changes were missed; the next refresh catches them");
}

}  // namespace velloran::ui
