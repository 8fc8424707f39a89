/*
 * Builds the media files page: a splitter with the media tree (and a hidden playlist tree) on the
 * left and a sortable file list with a status row on the right. Tree selection and expansion go to
 * the browser core's MediaTreeModel and ListFill; the fill writes rows through FileListSink into
 * FileListModel, whose fillStateChanged drives the busy bar and status text. A right click on a
 * row offers a MetadataEditDialog for it; Apply starts a TagWriteTask whose outcome is queued back
 * to onWriteFinished, which updates every row of that file or shows a warning. editor_, editing_
 * and writePending_ hold the state of the one edit allowed at a time.
 */
#include "ui/browser/media_files_page.h"

#include "app/configuration.h"
#include "catalogue/db/sqlite_db.h"
#include "ui/browser/file_list_model.h"
#include "ui/browser/metadata_edit_dialog.h"
#include "ui/shell/header_fit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velloran::ui {

namespace {

constexpr const char* kSection = "MediaFiles";
constexpr size_t kCaptionSize = 80;

// Fetches the key's text from the "MediaFiles" section of the application's language texts,
// passing kCaptionSize, and converts it to a QString.
QString languageQText(const char* key) {
    return QString::fromStdString(app::languageText(kSection, key, kCaptionSize));
}

}  // namespace

// texts_ falls back to the application's media files texts when the options carry none; titles_ is
// built from *texts_, which works because texts_ is declared before titles_ and so is initialised
// first.
CMyMediaDisplayPage::CMyMediaDisplayPage(MediaFilesPageOptions options, QWidget* parent)
    : SheetPage(parent),
      texts_(options.texts ? std::move(options.texts) : app::mediaFilesTexts()),
      titles_(*texts_) {
    setObjectName(QStringLiteral("MediaFilesPage"));
    setWindowTitle(languageQText("Tag_Name"));
    // These status texts carry a "%d" that showFillState replaces with the row count.
    listingText_ = languageQText("Files_Listing");
    listedText_ = languageQText("Files_Listed");
    listedOneText_ = languageQText("Files_Listed_One");
    failedText_ = languageQText("Edit_Failed");

    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("mediaTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setMinimumWidth(kMinTreeWidth);

    // Made as the page always had it: hidden, one column, never filled.
    newPlaylist_ = new QTreeWidget;
    newPlaylist_->setObjectName(QStringLiteral("newPlaylist"));
    newPlaylist_->setHeaderLabels({QStringLiteral("New Playlist")});
    newPlaylist_->setColumnWidth(0, 250);
    newPlaylist_->setRootIsDecorated(false);
    newPlaylist_->hide();

    auto* left = new QWidget;
    left->setMinimumWidth(kMinTreeWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tree_);
    leftLayout->addWidget(newPlaylist_);

    model_ = new FileListModel(this);
    sorted_ = new FileListSortModel(this);
    sorted_->setSourceModel(model_);
    list_ = new QTreeView;
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setModel(sorted_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setMinimumWidth(kMinListWidth);
    QHeaderView* header = list_->header();
    header->setDefaultSectionSize(browser::kColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // The fill's order (the catalogue's titles) until a header is clicked; a
    // third click on the same header returns to it.
    header->setSortIndicatorClearable(true);
    // Column -1 means no sort column, so the proxy shows rows in the source model's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    list_->setSortingEnabled(true);
    // The header sets its sections back to the default width at every new set
    // of columns; a title longer than that (in some languages) then widens its own.
    connect(sorted_, &QAbstractItemModel::modelReset, list_,
            [header] { fitSectionsToTitles(header); });

    busy_ = new QProgressBar;
    // A range of 0 to 0 makes the bar an endless busy indicator instead of a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(10);
    busy_->setMaximumWidth(120);
    busy_->hide();
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("listStatus"));
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(busy_);

    auto* right = new QWidget;
    right->setMinimumWidth(kMinListWidth);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    rightLayout->addWidget(list_, 1);
    rightLayout->addLayout(statusRow);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("treeListSplitter"));
    splitter_->setHandleWidth(kSplitterHandle);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kInitialTreeWidth, 10000});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter_);

    treeControl_ = std::make_unique<TreeWidgetControl>(*tree_);
    // The tree model receives a copy of options.catalogue here, before the list fill below moves
    // it out; these two constructions must keep this order or the tree gets an empty catalogue.
    treeModel_ = std::make_unique<browser::MediaTreeModel>(
        *treeControl_,
        browser::MediaTreeOptions{texts_, std::move(options.brandName), options.catalogue});
    sink_ = std::make_unique<FileListSink>(*model_);
    fill_ = std::make_unique<browser::ListFill>(
        *sink_, browser::ListFillOptions{texts_, std::move(options.catalogue)});
    // The top-level items are added before the tree's signals are connected below, so building
    // them starts no list fill.
    treeModel_->BuildRoots();

    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { onItemExpansion(item, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { onItemExpansion(item, false); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { onContextMenu(pos); });
    // The model reports start and end of a fill with the row count; showFillState turns it into
    // the bar and the status line.
    connect(model_, &FileListModel::fillStateChanged, this,
            [this](bool running, int rows) { showFillState(running, rows); });
}

CMyMediaDisplayPage::~CMyMediaDisplayPage() {
    // The fill threads write into the sink: they end before it goes.
    fill_.reset();
}

void CMyMediaDisplayPage::onCurrentItemChanged(QTreeWidgetItem* current) {
    // Qt passes null when the tree loses its current item; the list then keeps what it shows.
    if (!current) return;
    fill_->OnSelectionChanged(*treeModel_, current);
}

void CMyMediaDisplayPage::onItemExpansion(QTreeWidgetItem* item, bool expand) {
    treeModel_->OnItemExpanding(item, expand);
}

void CMyMediaDisplayPage::showFillState(bool running, int rowsListed) {
    busy_->setVisible(running);
    // Running picks the "listing" text; otherwise 1 row picks the singular text and every other
    // count, 0 included, the plural. The count is formatted in the current locale, so 1234 may
    // read "1,234".
    QString text = running ? listingText_ : rowsListed == 1 ? listedOneText_ : listedText_;
    text.replace(QStringLiteral("%d"), QLocale().toString(rowsListed));
    status_->setText(text);
}

// Reads through the sort proxy, so `row` counts in the order the user sees, and the column count
// is the proxy's.
QStringList CMyMediaDisplayPage::rowTexts(int row) const {
    QStringList out;
    for (int c = 0; c < sorted_->columnCount(); ++c)
        out << sorted_->index(row, c).data().toString();
    return out;
}

std::vector<std::string> CMyMediaDisplayPage::columnTitles() const {
    std::vector<std::string> out;
    for (const QString& t : model_->columns()) out.push_back(t.toStdString());
    return out;
}

// An invalid index gives -1. Sorting moves only the proxy's rows, so the source row is needed to
// reach the cells in model_.
int CMyMediaDisplayPage::sourceRowOf(const QModelIndex& viewIndex) const {
    if (!viewIndex.isValid()) return -1;
    return sorted_->mapToSource(viewIndex).row();
}

// The row's cells and the current column titles go to MetadataEdit::fromRow, which decides from
// them which file and tag texts the row stands for and whether it can be edited.
browser::MetadataEdit CMyMediaDisplayPage::editOfRow(int sourceRow) const {
    std::vector<std::string> cells;
    for (const QString& c : model_->rowCells(sourceRow)) cells.push_back(c.toStdString());
    return browser::MetadataEdit::fromRow(titles_, columnTitles(), cells);
}

QMenu* CMyMediaDisplayPage::rowMenu(const QPoint& pos) {
    const QModelIndex at = list_->indexAt(pos);
    if (!at.isValid()) return nullptr;
    // Making the clicked row current also selects it (single row selection), so
    // EditSelectedMetadata, which reads the selection, edits the row under the pointer.
    list_->setCurrentIndex(at);
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("&MetadataOperate"));
    QAction* edit = menu->addAction(QStringLiteral("&Edit Metadata"));
    // The action stays visible but greyed out for rows that cannot be edited.
    edit->setEnabled(editOfRow(sourceRowOf(at)).editable());
    connect(edit, &QAction::triggered, this, &CMyMediaDisplayPage::EditSelectedMetadata);
    return menu;
}

void CMyMediaDisplayPage::onContextMenu(const QPoint& pos) {
    QMenu* menu = rowMenu(pos);
    if (!menu) return;
    // popup() returns at once, so the menu deletes itself when it closes instead of being deleted
    // here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(pos));
}

void CMyMediaDisplayPage::EditSelectedMetadata() {
    // Only one editor at a time: while one is open the command brings it to the front.
    if (editor_) {
        editor_->raise();
        editor_->activateWindow();
        return;
    }
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    browser::MetadataEdit edit = editOfRow(sourceRowOf(selected.first()));
    if (!edit.editable()) return;
    // editing_ keeps the row's values as listed; onApply compares the dialog's texts against it
    // and uses its path for the write.
    editing_ = edit;
    // editor_ is a QPointer, so it becomes null once the dialog deletes itself on close. open()
    // shows the dialog window-modal and returns without waiting.
    editor_ = new MetadataEditDialog(QString::fromStdString(edit.path()), edit.shown(), this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &MetadataEditDialog::applyRequested, this, &CMyMediaDisplayPage::onApply);
    editor_->open();
}

void CMyMediaDisplayPage::onApply() {
    // Ignored without a dialog or an edit, and while a write is running or its outcome has not yet
    // been handled, so a second Apply cannot start a second write.
    if (!editor_ || !editing_ || writing()) return;
    const browser::TagTexts edited = editor_->texts();
    if (editing_->changedFields(edited).empty()) {
        editor_->accept();  // nothing changed: nothing to write
        return;
    }
    editor_->setWriting(true);
    // writing() also counts the time between the writer's end and the queued onWriteFinished, when
    // writer_.running() may already be false.
    writePending_ = true;
    // The callback is queued onto the page's thread, so onWriteFinished always runs on the UI
    // thread; Qt drops the queued call if the page no longer exists.
    const bool started = writer_.start(editing_->path(), editing_->tagChange(edited),
                                       [this](const browser::TagWriteOutcome& outcome) {
                                           QMetaObject::invokeMethod(
                                               this, [this, outcome] { onWriteFinished(outcome); },
                                               Qt::QueuedConnection);
                                       });
    // A refused start goes through the same path as a failed write with code -1, so the dialog is
    // unlocked and the user sees the warning.
    if (!started) {
        browser::TagWriteOutcome refused;
        refused.path = editing_->path();
        refused.code = -1;
        refused.reason = "Another write is still under way.";
        onWriteFinished(refused);
    }
}

void CMyMediaDisplayPage::onWriteFinished(const browser::TagWriteOutcome& outcome) {
    writePending_ = false;
    // Clears the pending flag, then waits for the writer's thread so the next start finds it
    // finished.
    writer_.wait();
    if (outcome.ok()) {
        // Every row of the file shows what the file holds now; the rows of
        // a failed write keep their texts.
        const std::vector<std::string> titles = columnTitles();
        // The path column is found by its title; it stays -1 when no column carries the audio file
        // name title.
        int pathColumn = -1;
        for (size_t c = 0; c < titles.size(); ++c) {
            if (titles[c] == titles_.title(browser::kAudioFilename)) {
                pathColumn = static_cast<int>(c);
                break;
            }
        }
        // One (column, new text) pair per tag field that the list shows as a column; setCellsWhere
        // writes them into every row whose path column equals the written path, so a file listed
        // more than once changes everywhere.
        std::vector<std::pair<int, QString>> cells;
        for (const browser::FieldColumn& fc : browser::MetadataEdit::fieldColumns(titles_, titles))
            cells.emplace_back(fc.column, QString::fromStdString(outcome.shown[fc.field]));
        model_->setCellsWhere(pathColumn, QString::fromStdString(outcome.path), cells);
        if (editor_) {
            editor_->setWriting(false);
            editor_->accept();
        }
        // Only a successful write ends the edit; after a failure editing_ and the dialog stay, so
        // Apply can be pressed again.
        editing_.reset();
    } else {
        if (editor_) editor_->setWriting(false);
        // The warning belongs to the dialog while it is open, so it appears over it; otherwise to
        // the page.
        QWidget* owner = editor_ ? static_cast<QWidget*>(editor_.data()) : this;
        failure_ = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Metadata Edit"),
            failedText_ + QStringLiteral("\n") + QString::fromStdString(outcome.path),
            QMessageBox::Ok, owner);
        failure_->setInformativeText(QString::fromStdString(outcome.reason));
        failure_->setAttribute(Qt::WA_DeleteOnClose);
        failure_->open();
    }
    // Emitted last, after the list and the dialog show the outcome.
    emit tagWriteFinished(outcome.ok());
}

}  // namespace velloran::ui
