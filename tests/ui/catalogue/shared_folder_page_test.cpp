/*
 * Drives the shared-folder page end to end against a real program folder and its published
 * catalogue. Folders are added through the page's own chooser; scans, refreshes, deletes and
 * hand-overs run on the page's worker, and results are read back both from the widgets and from
 * the published tables through published(). Tests wait on the page's signals (scanJobFinished,
 * commandFinished, handedOverFinished) and then poll idle() before the next step. HeldPublish
 * blocks a job at its publish step by holding the catalogue's named mutex, so a job in flight can
 * be observed and cancelled; the scheduler, upgrade, context menu and error information dialogs
 * are reached through the page's accessors.
 */
#include "ui/catalogue/shared_folder_page.h"

#include "catalogue/db/sqlite_db.h"
#include "catalogue/page/unreachable_folders.h"
#include "catalogue/scan/watcher_control.h"
#include "catalogue/schedule/scheduler.h"
#include "app/server_interface.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/handover/handover_client.h"
#include "shell/main_window_core.h"
#include "ui/catalogue/busy_bar_widget.h"
#include "ui/catalogue/elided_label.h"
#include "ui/catalogue/error_info_dialog.h"
#include "ui/catalogue/folder_chooser_dialog.h"
#include "ui/catalogue/scan_animation.h"
#include "ui/catalogue/scheduler_dialog.h"
#include "ui/catalogue/upgrade_wait_dialog.h"
#include "ui/support/program_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <set>
#include <thread>

#include <sys/stat.h>

namespace velloran::ui::testing {
namespace {

namespace cat = velloran::catalogue;

// Polls every widget until a visible message box with this title appears; if several match, the
// last one found wins, and null comes back if waitUntil gives up.
QMessageBox* messageBox(const char* caption) {
    QMessageBox* found = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->windowTitle() == caption) found = box;
        }
        return found != nullptr;
    });
    return found;
}

// Holding the catalogue's mutex holds a job at its publish step, after the
// walk, with the job shown on the page, until the test lets it go.
class HeldPublish {
  public:
    // Creates or opens the catalogue's named mutex and takes it at once; the test fails if either
    // step fails.
    HeldPublish() : mutex_(platform::NamedMutex::create(app::kCatalogueMutex, nullptr)) {
        EXPECT_TRUE(mutex_ && mutex_->wait());
    }
    ~HeldPublish() { release(); }
    // May be called early to let the job publish; resetting the pointer makes the destructor's
    // later call do nothing.
    void release() {
        if (mutex_) mutex_->release();
        mutex_.reset();
    }

  private:
    std::unique_ptr<platform::NamedMutex> mutex_;
};

class SharedFolderPageTest : public ProgramFolder {
  protected:
    // Without the change watcher unless asked: the tests count rows, which
    // the watcher would change behind their back.
    void open(bool watcher = false) {
        SharedFolderPage::Options options;
        // A NoWatcher replaces the page's watcher; with watcher true the option keeps its default.
        if (!watcher) options.watcher = std::make_unique<cat::scan::NoWatcher>();
        // The chooser offers only the media folder, as a Root place, so addThroughChooser starts
        // from topLevelItem(0).
        options.chooserPlaces = {{browser::PlaceKind::Root, "media", media()}};
        page_ = std::make_unique<SharedFolderPage>(std::move(options));
        // The spy is attached before show(); count() > 0 covers an initialised signal sent while
        // the page was being shown, so wait() is reached only if the signal has not come yet.
        QSignalSpy ready(page_.get(), &SharedFolderPage::initialised);
        page_->resize(640, 480);
        page_->show();
        ASSERT_TRUE(ready.count() > 0 || ready.wait(60000));
    }
    void TearDown() override {
        // The page is destroyed before the base class's own teardown runs.
        page_.reset();
        ProgramFolder::TearDown();
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (int i = 0; i < page_->folderList()->topLevelItemCount(); ++i)
            out.push_back(page_->folderList()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // Clears the selection, then selects each row whose text equals one of the given full paths.
    void select(const std::vector<std::string>& folders) {
        page_->folderList()->clearSelection();
        for (int i = 0; i < page_->folderList()->topLevelItemCount(); ++i) {
            auto* item = page_->folderList()->topLevelItem(i);
            for (const auto& f : folders)
                if (item->text(0).toStdString() == f) item->setSelected(true);
        }
    }
    bool buttonsEnabled() const {
        for (QPushButton* b : {page_->addButton(), page_->deleteButton(), page_->deleteAllButton(),
                               page_->refreshButton(), page_->refreshAllButton()})
            if (!b->isEnabled()) return false;
        return true;
    }
    // Idle means no job is running and all five command buttons are enabled again.
    bool idle() const { return !page_->working() && buttonsEnabled(); }
    // Add through the chooser: expands the path's folders from the media
    // place and confirms the last one.
    void addThroughChooser(const std::vector<std::string>& path) {
        QTest::mouseClick(page_->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page_->chooser() && page_->chooser()->isVisible(); }));
        FolderChooserDialog* chooser = page_->chooser();
        QTreeWidgetItem* item = chooser->tree()->topLevelItem(0);
        for (const auto& name : path) {
            item->setExpanded(true);
            // Each level waits for its listing before it is searched, and a name that is not found
            // fails the test with that name.
            ASSERT_TRUE(waitUntil([&] { return chooser->fillsInHand() == 0; }));
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount(); ++i)
                if (item->child(i)->text(0).toStdString() == name) next = item->child(i);
            ASSERT_NE(next, nullptr) << name;
            item = next;
        }
        chooser->tree()->setCurrentItem(item);
        chooser->accept();
    }
    void shareAndWait(const std::vector<std::string>& path) {
        // The spy exists before the click, so the finish signal of a fast scan is not missed;
        // idle() is then awaited so the next step starts with every button enabled.
        QSignalSpy finished(page_.get(), &SharedFolderPage::scanJobFinished);
        addThroughChooser(path);
        ASSERT_TRUE(finished.wait(60000));
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
    }

    std::unique_ptr<SharedFolderPage> page_;
};

TEST_F(SharedFolderPageTest, AddThroughTheChooserAcceptsAndRefusesAsTheRuleSays) {
    put("Music/Rock/r.wav");
    put("Music/Rock/r2.mp3");
    put("Music/Jazz/j.wav");
    put("Music/Empty/notes.txt");
    open();
    EXPECT_FALSE(page_->cancelButton()->isVisible());
    EXPECT_EQ(page_->statusLine()->text(), "The media server is ready.");
    EXPECT_EQ(page_->scheduleLabel()->text(), "Scheduled refresh is off.");

    // Rock first, then Music, which contains it: both accepted.
    shareAndWait({"Music", "Rock"});
    shareAndWait({"Music"});
    // Rows keep the order in which they were added, while the published table is read back ordered
    // by FullPath.
    EXPECT_EQ(listed(), (std::vector<std::string>{media("Music/Rock/"), media("Music/")}));
    EXPECT_EQ(published("select FullPath from sharedfolder order by FullPath"),
              (std::vector<std::string>{media("Music/"), media("Music/Rock/")}));
    EXPECT_EQ(page_->countLine()->text(), "1 files in 3 folders");  // Music alone: Jazz, Empty

    // Already shared, and inside a shared folder with catalogued media: refused
    // with the warning; a subfolder without media is accepted.
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{"Music"}, std::vector<std::string>{"Music", "Jazz"}}) {
        QSignalSpy done(page_.get(), &SharedFolderPage::commandFinished);
        addThroughChooser(path);
        ASSERT_TRUE(done.wait(60000));
        // Both tries end as Refused: Music is already listed, and Jazz lies inside it and holds
        // j.wav, which is catalogued.
        EXPECT_EQ(done.at(0).at(0).toInt(), int(cat::page::CommandResult::Refused));
        QMessageBox* box = messageBox(SharedFolderPage::kWarningCaption);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "This folder is already shared or lies inside a shared folder.");
        box->accept();
    }
    // Empty holds only a text file, so nothing in it is catalogued and the add is accepted.
    shareAndWait({"Music", "Empty"});
    EXPECT_EQ(listed().size(), 3u);

    // Cancel adds nothing and keeps the chooser's path.
    QTest::mouseClick(page_->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page_->chooser() != nullptr; }));
    page_->chooser()->tree()->setCurrentItem(page_->chooser()->tree()->topLevelItem(0));
    page_->chooser()->reject();
    // Cancelling with the top place selected remembers the media folder itself.
    EXPECT_EQ(browser::lastChooserPath(), media());
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(SharedFolderPageTest, DeleteInsideASharedFolderKeepsItsFilesAndDeleteAllEmptiesAll) {
    put("Music/Rock/r.wav");
    put("Music/m.wav");
    open(true);  // the watcher's stop and start run on the page's worker
    shareAndWait({"Music", "Rock"});
    shareAndWait({"Music"});
    // Only the Rock row is deleted; Music still covers Rock's files, so r.wav stays in the audio
    // table.
    select({media("Music/Rock/")});
    QSignalSpy done(page_.get(), &SharedFolderPage::commandFinished);
    QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
    // Checked right after the click and before commandFinished, while the delete is still running.
    EXPECT_FALSE(page_->addButton()->isEnabled());  // while the delete is in hand
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(listed(), std::vector<std::string>{media("Music/")});
    EXPECT_EQ(published("select Filename from audio order by Filename"),
              (std::vector<std::string>{media("Music/Rock/r.wav"), media("Music/m.wav")}));

    // The same spy is reused: wait() returns on the next commandFinished, the one from Delete All.
    QTest::mouseClick(page_->deleteAllButton(), Qt::LeftButton);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(published("select Filename from audio").empty());
    EXPECT_TRUE(published("select FullPath from sharedfolder").empty());
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(SharedFolderPageTest, RefreshAllShowsTheJobAndCancelTakesTheWorkingCopyBack) {
    for (int i = 0; i < 30; ++i) put("Music/t" + std::to_string(i) + ".wav");
    open();
    shareAndWait({"Music"});
    // The baseline is 30 audio rows; the ten files put below exist only on disk until a refresh
    // publishes them.
    std::string before = published("select count(*) from audio").at(0);
    ASSERT_EQ(before, "30");

    for (int i = 0; i < 10; ++i) put("Music/new" + std::to_string(i) + ".wav");
    // Taken before the click, so the refresh walks the folder and then blocks at publish while the
    // page shows it as running.
    HeldPublish held;
    QSignalSpy finished(page_.get(), &SharedFolderPage::scanJobFinished);
    QTest::mouseClick(page_->refreshAllButton(), Qt::LeftButton);
    // The job waits to publish: the page shows it. (Its display comes as
    // several calls from the job's thread: wait for the last of them.)
    ASSERT_TRUE(waitUntil([&] {
        return page_->cancelButton()->isVisible() && page_->animation()->playing() &&
               !buttonsEnabled();
    }));
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_TRUE(page_->animation()->playing());
    EXPECT_EQ(page_->scanLabel()->text(), "Refreshing...");
    // The scheduler button stays usable while a job runs.
    EXPECT_TRUE(page_->schedulerButton()->isEnabled());

    // The context menu greys its commands meanwhile.
    select({media("Music/")});
    QRect row = page_->folderList()->visualItemRect(page_->folderList()->topLevelItem(0));
    page_->showContextMenu(row.center());
    ASSERT_NE(page_->contextMenu(), nullptr);
    auto actions = page_->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    // Refresh and Delete are greyed while the job runs; the third entry, error information, stays
    // available.
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    page_->contextMenu()->close();

    // Cancel is pressed while the job is still blocked, and only then is the mutex released, so
    // the job reaches publish after the cancel.
    QTest::mouseClick(page_->cancelButton(), Qt::LeftButton);
    held.release();
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_FALSE(page_->cancelButton()->isVisible());
    EXPECT_FALSE(page_->animation()->playing());
    EXPECT_EQ(page_->scanLabel()->text(), "");
    EXPECT_EQ(page_->statusLine()->text(), "The media server is ready.");
    // Nothing of the cancelled refresh reached the catalogue.
    EXPECT_EQ(published("select count(*) from audio").at(0), before);
    EXPECT_EQ(catalogue::scan::RefreshAllFlag.load(), 1 - 1);

    // Refresh of the selected folder runs to its end.
    QTest::mouseClick(page_->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(published("select count(*) from audio").at(0), "40");
}

TEST_F(SharedFolderPageTest, ContextMenuOnlyOnAnItemAndItsErrorInformation) {
    put("Music/a.wav");
    open();
    shareAndWait({"Music"});
    // Empty space: no menu.
    page_->showContextMenu(QPoint(5, page_->folderList()->viewport()->height() - 5));
    EXPECT_EQ(page_->contextMenu(), nullptr);

    {
        cat::db::SqliteDb db;
        ASSERT_EQ(db.openExisting(cat::db::kPublishedCatalogue), 0);
        for (const auto& [file, why] : std::vector<std::pair<std::string, std::string>>{
                 {media("Music/broken.mp3"), "the tags could not be read"},
                 {media("Music/Locked/"), "the folder could not be opened"},
                 {media("Other/x.mp3"), "elsewhere"}}) {
            // All three rows name Music/ in their last two columns, yet only the two files under
            // Music/ are expected in the dialog.
            ASSERT_EQ(db.execute("insert into errorinfo values (?1, ?2, ?3, ?4)",
                                 {file, why, media("Music/"), media("Music/")}),
                      0);
        }
    }
    QRect row = page_->folderList()->visualItemRect(page_->folderList()->topLevelItem(0));
    page_->showContextMenu(row.center());
    ASSERT_NE(page_->contextMenu(), nullptr);
    auto actions = page_->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "&Refresh");
    EXPECT_EQ(actions[1]->text(), "&Delete");
    EXPECT_EQ(actions[2]->text(), "Show &Error Information");
    EXPECT_TRUE(actions[0]->isEnabled());
    actions[2]->trigger();
    ErrorInfoDialog* dialog = page_->errorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Error Information");
    QTreeWidget* list = dialog->list();
    EXPECT_EQ(list->headerItem()->text(0), "File Name");
    EXPECT_EQ(list->headerItem()->text(1), "Error Message");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Names are shown relative to Music/, and Locked/ keeps its trailing separator.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Locked/");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "the folder could not be opened");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "broken.mp3");
}

TEST_F(SharedFolderPageTest, SchedulerDialogOkAndCancelAndTheLabels) {
    open();
    // Cases run in order, and each one starts from the schedule the previous case stored.
    struct Case {
        bool time;
        int period;  // list index
        bool ok;
        QString label;
        int interval;  // timer 1, 0 = off
        std::string stored;
    } cases[] = {
        {true, 3, true, "Refresh every 4 hours.", 14400000, "4 hours"},
        {true, 0, false, "Refresh every 4 hours.", 14400000, "4 hours"},  // Cancel: as before
        {false, 0, true, "Scheduled refresh is off.", 0, "NOVALUE"},
        {true, 5, true, "Refresh every 12 hours.", 43200000, "12 hours"},
    };
    // The second case picks index 0 and then cancels, so the label, the timer and the stored value
    // stay at 4 hours; intervals are in milliseconds, 4 h = 4 × 3600000 = 14400000.
    for (const Case& c : cases) {
        QTest::mouseClick(page_->schedulerButton(), Qt::LeftButton);
        SchedulerDialog* dialog = page_->schedulerDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(page_->refreshTimer()->isActive());  // killed while the dialog is open
        (c.time ? dialog->timeButton() : dialog->disableButton())->click();
        // The period list is enabled only while the timed choice is picked.
        EXPECT_EQ(dialog->periodList()->isEnabled(), c.time);
        dialog->periodList()->setCurrentIndex(c.period);
        c.ok ? dialog->accept() : dialog->reject();
        EXPECT_EQ(page_->scheduleLabel()->text(), c.label) << c.stored;
        EXPECT_EQ(page_->refreshTimer()->isActive(), c.interval != 0);
        if (c.interval) {
            EXPECT_EQ(page_->refreshTimer()->interval(), c.interval);
        }
        // With refresh disabled, the store holds the text NOVALUE rather than nothing.
        EXPECT_EQ(cat::readStoredSchedule().value_or(""), c.stored);
    }
    // The dialog opens on the stored period.
    QTest::mouseClick(page_->schedulerButton(), Qt::LeftButton);
    // After the last case the dialog reopens with the timed choice checked on index 5, the 12-hour
    // entry.
    EXPECT_TRUE(page_->schedulerDialog()->timeButton()->isChecked());
    EXPECT_EQ(page_->schedulerDialog()->periodList()->currentIndex(), 5);
    page_->schedulerDialog()->reject();
}

TEST_F(SharedFolderPageTest, TheScheduledTickRefreshesEverything) {
    put("Music/a.wav");
    open();
    shareAndWait({"Music"});
    put("Music/b.wav");
    // The dialog opens on the stored 30 minutes, so accepting it unchanged arms the timer at 30 ×
    // 60000 = 1800000 ms.
    cat::storeSchedule("30 minutes");
    QTest::mouseClick(page_->schedulerButton(), Qt::LeftButton);
    page_->schedulerDialog()->accept();
    ASSERT_EQ(page_->refreshTimer()->interval(), 1800000);
    QSignalSpy finished(page_.get(), &SharedFolderPage::scanJobFinished);
    // Setting the interval of the running timer restarts it with the short period.
    page_->refreshTimer()->setInterval(10);  // the tick comes now instead of in 30 minutes
    ASSERT_TRUE(finished.wait(60000));
    // Stopped once the first tick's refresh has finished, so no further tick starts a scan during
    // the checks.
    page_->refreshTimer()->stop();
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // Both a.wav and b.wav are catalogued, the second only by the scheduled refresh of all
    // folders.
    EXPECT_EQ(published("select count(*) from audio").at(0), "2");
}

TEST_F(SharedFolderPageTest, UpgradeFromAnOldCatalogueWithTheWaitDialog) {
    put("Old/song.wav");
    put("Old/pic.jpg");
    {
        // Builds a legacy data.sqlite in the working folder with the old sharedfolder layout and
        // one row for Old/.
        cat::db::SqliteDb old;
        ASSERT_EQ(old.open("data.sqlite"), 0);
        ASSERT_EQ(old.execute("CREATE TABLE sharedfolder(PathName VARCHAR(256), FullPath "
                              "VARCHAR(768), FolderFlag INTEGER)"),
                  0);
        ASSERT_EQ(old.execute("insert into sharedfolder values ('Old', ?1, 1)", {media("Old/")}),
                  0);
    }
    // An old catalogue also lacks the folder table: the page warns and
    // rebuilds once the upgrade is over.
    {
        cat::db::SqliteDb published;
        ASSERT_EQ(published.openExisting(cat::db::kPublishedCatalogue), 0);
        ASSERT_EQ(published.execute("DROP TABLE subfolderisempty"), 0);
    }
    // Options are left at their defaults here, unlike in open().
    SharedFolderPage::Options options;
    page_ = std::make_unique<SharedFolderPage>(std::move(options));
    QSignalSpy hide(page_.get(), &SharedFolderPage::mainWindowHideRequested);
    QSignalSpy show(page_.get(), &SharedFolderPage::mainWindowShowRequested);
    QSignalSpy finished(page_.get(), &SharedFolderPage::scanJobFinished);
    // Taken before show(), so the upgrade the page starts blocks at its publish step.
    HeldPublish held;
    page_->show();
    // The upgrade waits to publish: the main window is hidden and the wait
    // dialog runs its busy bar.
    ASSERT_TRUE(hide.wait(60000));
    // A head past 2 shows that the busy bar keeps advancing while the upgrade waits.
    ASSERT_TRUE(waitUntil([&] {
        return page_->upgradeDialog() && page_->upgradeDialog()->isVisible() &&
               page_->upgradeDialog()->busyBar()->bar().state().head > 2;
    }));
    // UpgradeBusy is 1 while the upgrade runs, and the main window has not yet been asked to show
    // again.
    EXPECT_EQ(app::UpgradeBusy.load(), 1);
    EXPECT_EQ(show.count(), 0);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return show.count() == 1; }));
    EXPECT_TRUE(page_->upgradeDialog() == nullptr || !page_->upgradeDialog()->isVisible());
    QMessageBox* box = messageBox(SharedFolderPage::kFinishedCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "The media catalogue has been upgraded.");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    box->accept();
    EXPECT_EQ(finished.count(), 1);
    // The upgrade consumed the legacy file, moved Old/ into the list and catalogued pic.jpg as an
    // image.
    EXPECT_FALSE(std::filesystem::exists("data.sqlite"));
    EXPECT_EQ(listed(), std::vector<std::string>{media("Old/")});
    EXPECT_EQ(published("select count(*) from image").at(0), "1");

    // Then the warning of the rebuild, and Refresh All.
    QMessageBox* warning = messageBox(SharedFolderPage::kWarningCaption);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), "The media catalogue must be rebuilt. This may take a while.");
    warning->accept();
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // Once everything is done, the upgrade's timer is no longer running.
    EXPECT_FALSE(page_->upgradeTimer()->isActive());
    EXPECT_EQ(published("select count(*) from audio").at(0), "1");
}

TEST_F(SharedFolderPageTest, CommandsHandedOverToTheMainWindowShowHereAsThePagesOwn) {
    put("A/a.wav");
    open();
    // The main window's core runs the hand-over through this page's core, as
    // the sheet sets it up.
    shell::MainWindowOptions options;
    options.caption = "Hand-over Test Panel";
    options.server.serverCommandLine = "velloran-no-such-server";
    shell::MainWindowCore core(options);
    // The main window core runs catalogue requests through this page's core; it is detached again
    // at the end of the test.
    core.setCatalogueRunner(&page_->core());
    ASSERT_TRUE(core.registerWindow());
    auto handOver = [&](const cat::page::CatalogueRequest& request,
                        const std::function<void()>& whileRunning = {}) {
        std::atomic<bool> finished{false}, never{false};
        shell::handover::HandoverReply reply;
        // The client blocks on the hand-over, so it runs on its own thread while this thread pumps
        // the core's pending dispatches and the optional hook; never is never set, and the call is
        // bounded by 60 seconds.
        std::thread client([&] {
            reply = shell::handover::handOverToPanel(request, platform::currentDirectory(), nullptr,
                                                     never, std::chrono::seconds(60));
            finished.store(true);
        });
        bool ran = waitUntil([&] {
            core.dispatchPending();
            if (whileRunning) whileRunning();
            return finished.load();
        });
        client.join();
        EXPECT_TRUE(ran);
        return reply;
    };

    QSignalSpy handedOver(page_.get(), &SharedFolderPage::handedOverFinished);
    {
        // Held at its publish, the job shows on the page: buttons grey,
        // Cancel shown.
        auto held = std::make_unique<HeldPublish>();
        bool seen = false;
        // The hook releases the mutex the first time the page shows the job as running: releasing
        // earlier would let the job finish before it could be seen, and never releasing would
        // leave it blocked.
        auto reply = handOver({cat::page::RequestKind::Add, {media("A/")}, "A"}, [&] {
            if (!seen && !buttonsEnabled() && page_->cancelButton()->isVisible()) {
                seen = true;
                held.reset();
            }
        });
        EXPECT_TRUE(seen);
        EXPECT_EQ(reply.result, shell::handover::HandoverResult::Done);
        EXPECT_EQ(reply.outcome.status, cat::page::RequestStatus::Done);
        EXPECT_EQ(reply.outcome.files, 1);
    }
    // The add handed over to the main window still raises the page's own handedOverFinished.
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1 && idle(); }));
    EXPECT_EQ(listed(), std::vector<std::string>{media("A/")});

    put("A/b.wav");
    auto refreshed = handOver({cat::page::RequestKind::Refresh, {media("A/")}, {}});
    EXPECT_EQ(refreshed.outcome.status, cat::page::RequestStatus::Done);
    EXPECT_EQ(published("select count(*) from audio").at(0), "2");

    auto deleted = handOver({cat::page::RequestKind::Delete, {media("A/")}, {}});
    EXPECT_EQ(deleted.outcome.deleted, std::vector<std::string>{media("A/")});
    // The delete is the third hand-over after the add and the refresh, so the count reaches three.
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 3; }));
    EXPECT_TRUE(listed().empty());
    core.setCatalogueRunner(nullptr);
}

TEST_F(SharedFolderPageTest, ADeleteThatCannotBePublishedSaysSo) {
    put("A/a.wav");
    open();
    shareAndWait({"A"});
    // A folder stands where the published catalogue must be written.
    std::filesystem::remove("ares.dll");
    std::filesystem::create_directories("ares.dll/held");
    select({media("A/")});
    QSignalSpy done(page_.get(), &SharedFolderPage::commandFinished);
    QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
    // Polled by count rather than wait(), which would miss a signal that was already sent.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), int(cat::page::CommandResult::Failed));
    // The failure is reported in the status line through the publish-failed warning text.
    EXPECT_NE(page_->statusLine()->text().toStdString().find(cat::page::kPublishFailedWarning),
              std::string::npos);
}

TEST_F(SharedFolderPageTest, AMissingSharedFolderKeepsItsRowsAndTheStatusLineSaysSo) {
    put("Disk/a.wav");
    put("Home/b.wav");
    open();
    shareAndWait({"Disk"});
    shareAndWait({"Home"});
    // Renaming the folder makes Disk/ unreachable, as if its disk were unmounted.
    std::filesystem::rename(media("Disk"), media("Disk.unmounted"));
    QSignalSpy finished(page_.get(), &SharedFolderPage::scanJobFinished);
    QTest::mouseClick(page_->refreshAllButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(60000));
    std::string status = page_->statusLine()->text().toStdString();
    EXPECT_EQ(status.rfind("The media server is ready.", 0), 0u) << status;
    EXPECT_EQ(status, "The media server is ready.  " +
                          cat::page::unreachableFoldersWarning({media("Disk/")}));
    // 2 = Home's b.wav plus Disk's a.wav, whose rows are kept while its folder cannot be reached.
    EXPECT_EQ(published("select count(*) from audio").at(0), "2");
}

TEST_F(SharedFolderPageTest, ErrorInformationAfterScanningAFolderWithFilesLeftOut) {
    put("Music/ok.wav");
    put("Music/bad\xFFname.mp3");  // a name that is not UTF-8
    // A FIFO with a media file name, which the scan must report as not a regular file.
    ASSERT_EQ(mkfifo(media("Music/pipe.mp3").c_str(), 0644), 0);
    open();
    shareAndWait({"Music"});
    select({media("Music/")});
    // Called directly with the folder path rather than through the context menu.
    page_->showErrorInformation(QString::fromStdString(media("Music/")));
    ASSERT_NE(page_->errorDialog(), nullptr);
    QTreeWidget* list = page_->errorDialog()->list();
    std::set<std::string> messages;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        messages.insert(list->topLevelItem(i)->text(1).toStdString());
    EXPECT_EQ(messages, (std::set<std::string>{"the name is not UTF-8",
                                               "not a regular file (a FIFO, socket or device)"}));
    // Only ok.wav is catalogued; the other two are left out with their messages.
    EXPECT_EQ(published("select count(*) from audio").at(0), "1");
}

TEST(UpgradeWaitDialog, TicksItsBarUntilTheUpgradeEnds) {
    std::atomic<int> busy{1};
    // The dialog watches busy and closes once it drops to 0.
    UpgradeWaitDialog dialog(nullptr, &busy);
    EXPECT_EQ(dialog.windowTitle(), "Upgrade ");
    QRect bar = dialog.busyBar()->geometry();
    EXPECT_EQ(bar.left(), 5);
    // The bar is inset 5 px on the left and 6 on the right, so it spans (width - 6) - 5 + 1 =
    // width - 10 pixels, which is also its lead.
    EXPECT_EQ(bar.right(), dialog.width() - 6);
    EXPECT_EQ(bar.top(), 40);
    EXPECT_EQ(bar.bottom(), 59);
    EXPECT_EQ(dialog.busyBar()->bar().state().lead, dialog.width() - 10);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // Once the bar has moved, busy is cleared, and the dialog must finish with result 1,
    // QDialog::Accepted.
    ASSERT_TRUE(waitUntil([&] { return dialog.busyBar()->bar().state().head > 3; }));
    busy.store(0);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
}

}  // namespace
}  // namespace velloran::ui::testing
