/*
 * Builds a folder picker: top-level places (the given ones or browser::topPlaces()) become items
 * whose subfolders are listed on a worker thread the first time each is expanded, then inserted on
 * the UI thread in chunks of kChunk. Each fill holds a busy override cursor counted by
 * fillsInHand_ and ends with branchFilled, which also drives walkTowardsReturnPath to reopen the
 * last chosen path branch by branch. The destructor sets closing_, joins every lister thread and
 * restores the cursors still held; accept and reject pass the chosen or current path to the
 * browser core.
 */
#include "ui/catalogue/folder_chooser_dialog.h"

#include "ui/catalogue/language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velloran::ui {

namespace {

constexpr char kSection[] = "ScanDiskDlg";

// A theme icon per kind, falling back to the style's standard icon; any kind not named in the
// switch gets the folder icon.
QIcon placeIcon(const QStyle* style, browser::PlaceKind kind) {
    QIcon folder = QIcon::fromTheme("folder", style->standardIcon(QStyle::SP_DirIcon));
    switch (kind) {
        case browser::PlaceKind::Home:
            return QIcon::fromTheme("user-home", style->standardIcon(QStyle::SP_DirHomeIcon));
        case browser::PlaceKind::Desktop:
            return QIcon::fromTheme("user-desktop", style->standardIcon(QStyle::SP_DesktopIcon));
        case browser::PlaceKind::Root:
            return QIcon::fromTheme("drive-harddisk", style->standardIcon(QStyle::SP_DriveHDIcon));
        case browser::PlaceKind::Volume:
            return QIcon::fromTheme("drive-removable-media",
                                    style->standardIcon(QStyle::SP_DriveHDIcon));
    }
    return folder;
}

}  // namespace

FolderChooserDialog::FolderChooserDialog(QWidget* parent, std::vector<browser::Place> places)
    : QDialog(parent) {
    setWindowTitle(languageQText(kSection, "Dlg_Tittle"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* prompt = new QLabel(languageQText(kSection, "Select_Tip_Name"), this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setAllColumnsShowFocus(true);

    // No places given: the browser core's list of top places.
    if (places.empty()) places = browser::topPlaces();
    for (const auto& place : places) {
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(place.name));
        item->setToolTip(0, QString::fromStdString(place.path));
        item->setIcon(0, placeIcon(style(), place.kind));
        item->setData(0, kPathRole, QString::fromStdString(place.path));
        // Every place shows an expand arrow before anything is known of its subfolders.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    connect(tree_, &QTreeWidget::itemExpanded, this, &FolderChooserDialog::onExpanded);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Every item of this tree is a folder of the file system.
        if (item) currentPath_ = item->data(0, kPathRole).toString().toStdString();
    });

    // Back where the user was the last time (the longest place above it).
    returnPath_ = browser::lastChooserPath();
    QTreeWidgetItem* start = nullptr;
    size_t longest = 0;
    // Picks the place with the longest path that starts the last path: with "/home/u/music" and
    // places "/" and "/home/u", the latter wins (7 characters against 1).
    for (int i = 0; i < tree_->topLevelItemCount() && !returnPath_.empty(); ++i) {
        std::string path = tree_->topLevelItem(i)->data(0, kPathRole).toString().toStdString();
        if (returnPath_.rfind(path, 0) == 0 && path.size() > longest) {
            start = tree_->topLevelItem(i);
            longest = path.size();
        }
    }
    connect(this, &FolderChooserDialog::branchFilled, this,
            &FolderChooserDialog::walkTowardsReturnPath);
    // The walk starts only after branchFilled is connected, so each branch it expands brings it
    // back here once filled.
    if (start) walkTowardsReturnPath(start);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(languageQText(kSection, "ScandiskDlg_Ok_Button_Name"),
                                  QDialogButtonBox::AcceptRole);
    buttons->addButton(languageQText(kSection, "ScandiskDlg_Cancel_Button_Name"),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FolderChooserDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(380, 440);
}

FolderChooserDialog::~FolderChooserDialog() {
    // closing_ asks listSubfolders and the lister threads to stop, and each thread is joined
    // before the members it uses go.
    closing_.store(true);
    for (auto& t : listers_) t.join();
    // Each fill not yet finished still holds one override cursor; one restore per fill leaves the
    // cursor stack as it was before the dialog.
    for (; fillsInHand_ > 0; --fillsInHand_) QApplication::restoreOverrideCursor();
}

void FolderChooserDialog::onExpanded(QTreeWidgetItem* item) {
    // Each branch is listed once; collapsing keeps what it holds.
    if (item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    ++fillsInHand_;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    std::string path = item->data(0, kPathRole).toString().toStdString();
    // The thread gets a copy of the path and the item pointer; the shared vector lets every later
    // chunk read the same listing.
    listers_.emplace_back([this, item, path] {
        auto entries = std::make_shared<std::vector<browser::Subfolder>>(
            browser::listSubfolders(path, &closing_));
        // No delivery once the dialog is closing.
        if (closing_.load()) return;
        // Delivered on the UI thread; dropped if the dialog is gone by then.
        QMetaObject::invokeMethod(
            this, [this, item, entries] { insertChunk(item, entries, 0); }, Qt::QueuedConnection);
    });
}

// Moves one step down towards returnPath_: the item itself is selected and the walk ends; an
// unfilled item is expanded and the walk resumes on branchFilled; a filled one passes on to its
// first child whose path starts returnPath_. With returnPath_ "/a/b/c" and item "/a", unfilled, it
// expands "/a", then continues from "/a/b".
void FolderChooserDialog::walkTowardsReturnPath(QTreeWidgetItem* item) {
    if (returnPath_.empty()) return;
    std::string path = item->data(0, kPathRole).toString().toStdString();
    if (returnPath_.rfind(path, 0) != 0) return;  // the user went elsewhere meanwhile
    if (path == returnPath_) {
        returnPath_.clear();
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
        return;
    }
    if (!item->data(0, kFilledRole).toBool()) {
        item->setExpanded(true);  // filled on its thread; branchFilled comes back here
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        std::string child = item->child(i)->data(0, kPathRole).toString().toStdString();
        if (returnPath_.rfind(child, 0) == 0) {
            walkTowardsReturnPath(item->child(i));
            return;
        }
    }
    // No child leads further, so the walk stops for good.
    returnPath_.clear();  // it is gone
}

void FolderChooserDialog::insertChunk(QTreeWidgetItem* item,
                                      std::shared_ptr<std::vector<browser::Subfolder>> entries,
                                      size_t from) {
    const QIcon icon = QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon));
    // At most kChunk new items per call: 250 entries with a kChunk of 100 would go in as 0–100,
    // 100–200 and 200–250.
    size_t end = std::min(entries->size(), from + kChunk);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(end - from));
    for (size_t i = from; i < end; ++i) {
        const auto& e = (*entries)[i];
        auto* child = new QTreeWidgetItem;
        child->setText(0, QString::fromStdString(e.name));
        child->setIcon(0, icon);
        child->setData(0, kPathRole, QString::fromStdString(e.path));
        // Whether it has subfolders is found out when it is expanded.
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        children.append(child);
    }
    item->addChildren(children);
    if (end < entries->size()) {
        // A zero-delay timer lets the event loop paint and handle input between chunks; with the
        // dialog as context, no further chunk runs once it is gone.
        QTimer::singleShot(0, this,
                           [this, item, entries, end] { insertChunk(item, entries, end); });
        return;
    }
    // A folder without subfolders loses its expand arrow.
    if (entries->empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    // The fill is complete: its override cursor is released, and branchFilled tells the return
    // walk.
    --fillsInHand_;
    QApplication::restoreOverrideCursor();
    emit branchFilled(item);
}

void FolderChooserDialog::accept() {
    QTreeWidgetItem* selected = tree_->currentItem();
    // Without a current item both the name and the path are empty.
    std::string name = selected ? selected->text(0).toStdString() : std::string();
    browser::acceptChosenFolder(name, selected ? currentPath_ : std::string());
    QDialog::accept();
}

void FolderChooserDialog::reject() {
    // Passes the path of the last current item, even though the user chose none.
    browser::cancelFolderChooser(currentPath_);
    QDialog::reject();
}

}  // namespace velloran::ui
