// The table of screenshots. To add one, append an entry to kShots below:
//
//     {"scheduler-dialog-{brand}", kAllBrands, [](ShotContext& c) -> QWidget* {
//          auto* dialog = new SchedulerDialog(...);  // any top-level widget
//          return dialog;
//      }},
//
// The sheet's pages need no entry: every page of every brand is rendered as
// "sheet-{brand}-{page}" (see screenshots_main.cpp). To show a page in a
// particular state, select it on c.sheet and return &c.sheet.
#include "screenshots/shots.h"
#include "screenshots/shell_page_shots.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include "screenshots/catalogue_shots.h"
#include "screenshots/media_library.h"
#include "ui/browser/file_list_model.h"
#include "ui/browser/media_files_page.h"
#include "ui/browser/metadata_edit_dialog.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/brand_art.h"
#include "ui/shell/drop_window.h"
#include "ui/shell/menu_builder.h"
#include "ui/shell/property_sheet.h"

namespace velloran::screenshots {

namespace {

using app::Brand;

const std::vector<Brand> kAllBrands{Brand::Halmerix, Brand::Corvanth, Brand::Tavro};
const std::vector<Brand> kDropWindowBrands{Brand::Halmerix, Brand::Corvanth};

// The tray menu as a person sees it: opened from the brand's icon on a
// panel at the top of the screen, right-aligned under it.
QWidget* trayMenu(ShotContext& c) {
    // As it opens while the sheet is shown: "Show Media Server" checked.
    c.sheet.show();
    const auto items = c.sheet.trayMenuItems();
    c.sheet.hide();
    QMenu menu;
    ui::fillMenu(menu, items, {});
    menu.popup(QPoint(0, 0));
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    const QPixmap menuPicture = menu.grab();
    menu.hide();

    constexpr int kPanel = 30, kMargin = 14, kIcon = 22;
    const int width = std::max(menuPicture.width() + 2 * kMargin + 80, 300);
    const int height = kPanel + menuPicture.height() + kMargin + 6;
    QPixmap picture(width, height);
    picture.fill(QColor(0xe9, 0xec, 0xef));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, width, kPanel, QColor(0x2b, 0x2f, 0x36));
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    p.drawText(QRect(0, 0, width - 12, kPanel), Qt::AlignVCenter | Qt::AlignRight, "12:30");
    const int iconX = width - 12 - p.fontMetrics().horizontalAdvance("12:30") - 12 - kIcon;
    p.fillRect(iconX - 4, 2, kIcon + 8, kPanel - 4, QColor(0x44, 0x4a, 0x55));
    p.drawPixmap(iconX, (kPanel - kIcon) / 2, ui::brandIcon(c.brand).pixmap(kIcon, kIcon));
    // The menu, right-aligned under the icon, with a frame and a soft shadow.
    const QRect menuRect(iconX + kIcon - menuPicture.width(), kPanel + 2, menuPicture.width(),
                         menuPicture.height());
    for (int i = 1; i <= 4; ++i) p.fillRect(menuRect.translated(i, i), QColor(0, 0, 0, 18));
    p.drawPixmap(menuRect.topLeft(), menuPicture);
    p.setPen(QColor(0x9a, 0xa0, 0xa6));
    p.drawRect(menuRect.adjusted(0, 0, -1, -1));
    p.end();
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    return label;
}

QWidget* dropWindow(ShotContext& c) {
    return ui::DropWindow::create(c.brand);
}

QWidget* aboutDialog(ShotContext& c) {
    return new ui::AboutDialog(c.brand);
}

// The sheet on its Media Files page, showing the list of one container of a
// small tagged library.
QWidget* mediaFiles(ShotContext& c, const QStringList& path) {
    if (!buildMediaLibrary(c.programFolder + "/library")) return nullptr;
    ui::CMyMediaDisplayPage* page = nullptr;
    for (int i = 0; i < c.sheet.tabs()->count() && !page; ++i) {
        page = qobject_cast<ui::CMyMediaDisplayPage*>(c.sheet.tabs()->widget(i));
        if (page) c.sheet.tabs()->setCurrentIndex(i);
    }
    if (!page) return nullptr;
    QTreeWidget* tree = page->tree();
    QTreeWidgetItem* item = nullptr;
    for (const QString& text : path) {
        if (item) tree->expandItem(item);
        QTreeWidgetItem* next = nullptr;
        const int n = item ? item->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree->topLevelItem(i);
            if (child->text(0) == text) next = child;
        }
        if (!next) return nullptr;
        item = next;
    }
    tree->setCurrentItem(item);
    page->listFill().waitForFills();
    QCoreApplication::sendPostedEvents();
    page->list()->setCurrentIndex(page->sortModel()->index(0, 0));
    return &c.sheet;
}

QWidget* metadataEditor(ShotContext&) {
    browser::TagTexts texts;
    texts[browser::TagField::Title] = "Road to Lisbon";
    texts[browser::TagField::Artist] = "Caravela";
    texts[browser::TagField::Album] = "Atlântico";
    texts[browser::TagField::Genre] = "World";
    texts[browser::TagField::Comment] = "Remastered";
    return new ui::MetadataEditDialog(QStringLiteral("/home/ana/Music/Road to Lisbon.mp3"), texts);
}

}  // namespace

const std::vector<Shot>& shots() {
    static const std::vector<Shot> kShots{
        {"tray-menu-{brand}", kAllBrands, trayMenu},
        {"drop-window-{brand}", kDropWindowBrands, dropWindow},
        {"about-dialog-{brand}", kAllBrands, aboutDialog},
        {"sheet-{brand}-system-reports", kAllBrands, systemPageWithReports},
        {"sheet-{brand}-radio-list-stations", kDropWindowBrands, radioPageWithStations},
        {"media-files-{brand}-audio",
         {Brand::Halmerix},
         [](ShotContext& c) {
             return mediaFiles(c, {"Music", "All Tracks"});
         }},
        {"media-files-{brand}-video",
         {Brand::Halmerix},
         [](ShotContext& c) {
             return mediaFiles(c, {"Movie", "All Videos"});
         }},
        {"media-files-{brand}-photo",
         {Brand::Halmerix},
         [](ShotContext& c) {
             return mediaFiles(c, {"Photo", "Folders", "Pictures"});
         }},
        {"media-files-{brand}-playlist",
         {Brand::Halmerix},
         [](ShotContext& c) {
             return mediaFiles(c, {"Music", "Playlists", "Evening.m3u"});
         }},
        {"metadata-editor-{brand}", {Brand::Halmerix}, metadataEditor},
        {"shared-folder-{brand}-idle", {Brand::Halmerix}, sharedFolderIdle},
        {"shared-folder-{brand}-scanning", {Brand::Halmerix}, sharedFolderScanning},
        {"folder-chooser-{brand}", {Brand::Halmerix}, folderChooser},
        {"scheduler-dialog-{brand}", {Brand::Halmerix}, schedulerDialog},
        {"upgrade-wait-{brand}", {Brand::Halmerix}, upgradeWaitDialog},
        {"error-information-{brand}", {Brand::Halmerix}, errorInformation},
    };
    return kShots;
}

}  // namespace velloran::screenshots
