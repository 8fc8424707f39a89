/*
 * Puts the Shared Folder page and its dialogs into set states for the screenshot table. Each shot
 * either drives the sheet's shared folder page and returns the sheet, or builds a parentless
 * dialog and returns it for the caller to grab. The page shots select the page, add folders and
 * feed its job observer progress. Some shots first write state to disk: the stored schedule, a
 * directory tree under the program folder, or rows in the published catalogue. Posted events are
 * flushed, or the event loop is spun, so that queued updates land before the picture is taken.
 */
#include "screenshots/catalogue_shots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/schedule/scheduler.h"
#include "ui/catalogue/busy_bar_widget.h"
#include "ui/catalogue/error_info_dialog.h"
#include "ui/catalogue/folder_chooser_dialog.h"
#include "ui/catalogue/scheduler_dialog.h"
#include "ui/catalogue/shared_folder_page.h"
#include "ui/catalogue/upgrade_wait_dialog.h"
#include "ui/shell/property_sheet.h"

namespace velloran::screenshots {

namespace {

namespace fs = std::filesystem;
namespace scan = catalogue::scan;

// Makes the first tab that casts to SharedFolderPage current and returns it. Returns null when no
// tab casts, and callers then return null so the shot is counted as not built.
ui::SharedFolderPage* selectPage(ShotContext& c) {
    for (int i = 0; i < c.sheet.tabs()->count(); ++i) {
        if (auto* page = qobject_cast<ui::SharedFolderPage*>(c.sheet.tabs()->widget(i))) {
            c.sheet.tabs()->setCurrentIndex(i);
            return page;
        }
    }
    return nullptr;
}

// A few shared folders on the page, as a user's would look.
ui::SharedFolderPage* pageWithFolders(ShotContext& c) {
    ui::SharedFolderPage* page = selectPage(c);
    if (!page) return nullptr;
    // The core is waited on and posted events are delivered before the list is touched, so the
    // additions below come after any work already queued.
    page->core().waitIdle();
    QCoreApplication::sendPostedEvents();
    for (const char* f :
         {"/home/ana/Music/", "/home/ana/Pictures/Holidays/", "/media/ana/MEDIA DISK/Films/"}) {
        if (page->core().list().contains(f)) continue;  // the sheet serves several shots
        page->core().list().append(f);
        // The folder is reported through the page's job observer, as a scan job would report it,
        // so the page's own view takes it up and not only the core's list.
        page->jobObserver()->sharedFolderListed(f);
    }
    QCoreApplication::sendPostedEvents();
    // Selecting item 0 relies on the flush above having delivered the row insertions, so the tree
    // has a first item.
    page->folderList()->topLevelItem(0)->setSelected(true);
    return page;
}

// Spins the event loop in 50 ms slices until the dialog has no fills in hand, or until 10 seconds
// pass. On timeout it returns without a signal, and the shot shows whatever has arrived.
void waitFills(ui::FolderChooserDialog& dialog) {
    QElapsedTimer t;
    t.start();
    while (dialog.fillsInHand() > 0 && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

QWidget* sharedFolderIdle(ShotContext& c) {
    // Entry 3 of the schedule texts is stored before the page is used, so the scheduler dialog
    // opened below starts from it.
    catalogue::storeSchedule(catalogue::scheduleListTexts()[3]);
    ui::SharedFolderPage* page = pageWithFolders(c);
    if (!page) return nullptr;
    // The schedule as the page shows it after the Scheduler's OK.
    page->onScheduler();
    // The dialog is accepted only if onScheduler opened one. Otherwise the page keeps the schedule
    // display it already had.
    if (page->schedulerDialog()) page->schedulerDialog()->accept();
    return &c.sheet;
}

// What a running refresh shows: the job's own reports, as the page gets them.
QWidget* sharedFolderScanning(ShotContext& c) {
    ui::SharedFolderPage* page = pageWithFolders(c);
    if (!page) return nullptr;
    scan::ScanObserver* job = page->jobObserver();
    // These setters put the page's controls in a running refresh's state, independent of any real
    // scan.
    job->setCancelVisible(true);
    job->setScanLabel(scan::ScanLabel::Refresh);
    job->setAnimationPlaying(true);
    job->setButtonsEnabled(false);
    scan::ScanProgress progress;
    progress.files = 12840;
    progress.folders = 731;
    progress.path = "/home/ana/Music/Caravela/Atlântico/07 - Road to Lisbon.mp3";
    progress.folder = "/home/ana/Music/Caravela/Atlântico/";
    // A single report carries both counts and the current file and folder. The flush after it
    // delivers the page's update before the sheet is returned.
    job->scanProgress(progress);
    QCoreApplication::sendPostedEvents();
    return &c.sheet;
}

QWidget* folderChooser(ShotContext& c) {
    // create_directories also makes the intermediate Music folder and does not fail on folders
    // that already exist, so a rerun over the same program folder works.
    const fs::path home = fs::path(c.programFolder) / "home";
    for (const char* d :
         {"Desktop", "Documents", "Music/Caravela", "Music/Jazz Standards", "Music/Live 2019",
          "Music/Live 2021", "Music/.covers", "Pictures", "Videos"})
        fs::create_directories(home / d);
    std::vector<browser::Place> places = {
        {browser::PlaceKind::Home, "Home", home.string() + "/"},
        {browser::PlaceKind::Desktop, "Desktop", (home / "Desktop").string() + "/"},
        {browser::PlaceKind::Root, "File System", "/"},
    };
    // With no parent the dialog is its own window. main hides and deletes it after saving.
    auto* dialog = new ui::FolderChooserDialog(nullptr, places);
    QTreeWidgetItem* top = dialog->tree()->topLevelItem(0);
    top->setExpanded(true);
    // Expanding an item starts filling its children asynchronously. waitFills holds until they
    // arrive, so the search below finds Music.
    waitFills(*dialog);
    // If no child is named Music, the dialog is returned with only the first item expanded.
    for (int i = 0; i < top->childCount(); ++i) {
        if (top->child(i)->text(0) != "Music") continue;
        top->child(i)->setExpanded(true);
        waitFills(*dialog);
        dialog->tree()->setCurrentItem(top->child(i));
    }
    return dialog;
}

QWidget* schedulerDialog(ShotContext&) {
    // Stores the same schedule entry as the idle shot, so the dialog opens showing it.
    catalogue::storeSchedule(catalogue::scheduleListTexts()[3]);
    return new ui::SchedulerDialog;
}

QWidget* upgradeWaitDialog(ShotContext&) {
    // Static, so the address handed to the dialog stays valid for the dialog's whole life,
    // including after this function returns.
    static std::atomic<int> busy{1};
    auto* dialog = new ui::UpgradeWaitDialog(nullptr, &busy);
    // Seventy ticks move the busy bar past its starting state before the grab.
    for (int i = 0; i < 70; ++i) dialog->busyBar()->tick();
    return dialog;
}

QWidget* errorInformation(ShotContext&) {
    const std::string folder = "/home/ana/Music/";
    catalogue::db::ensurePublishedCatalogue();
    catalogue::db::SqliteDb db;
    // A nonzero return means the catalogue did not open. The shot then returns null and is
    // reported as not built.
    if (db.openExisting(catalogue::db::kPublishedCatalogue) != 0) return nullptr;
    const std::pair<const char*, const char*> rows[] = {
        {"Caravela/05 - Mar.mp3", "the MP3 tags could not be read: the ID3v2 tag is cut short"},
        {"Old/Sessions/", "the folder could not be opened: permission denied"},
        {"Radio/stream.wma", "the WMA header could not be read"},
        {"Various/caf\xC3\xA9 (demo).mp3", "the file could not be opened"},
    };
    for (const auto& [file, why] : rows) {
        std::string path = folder + file;
        // The third value is the parent folder. rfind starts one character before the end, so a
        // folder entry's trailing slash is skipped. For example, "/home/ana/Music/Old/Sessions/"
        // gives "/home/ana/Music/Old/", and "/home/ana/Music/Caravela/05 - Mar.mp3" gives
        // "/home/ana/Music/Caravela/".
        db.execute(
            "insert into errorinfo values (?1, ?2, ?3, ?4)",
            {path, std::string(why), path.substr(0, path.rfind('/', path.size() - 2) + 1), folder});
    }
    // Built after the inserts, with the same folder string that each row carries as its last
    // value.
    return new ui::ErrorInfoDialog(folder);
}

}  // namespace velloran::screenshots
