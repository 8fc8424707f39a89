// The "Media Files" page: the media tree on the left, the file list of the
// selected container on the right with each file's metadata, read from the
// file when it is listed; a right click on an MP3 row offers the metadata
// editor. The tree and the list fill are the browser core's; this page only
// shows them.
#pragma once

#include "browser/list_fill.h"
#include "browser/media_tree.h"
#include "browser/metadata_edit.h"
#include "browser/tag_write_task.h"
#include "ui/browser/file_list_sink.h"
#include "ui/browser/metadata_edit_dialog.h"
#include "ui/browser/tree_widget_control.h"
#include "ui/shell/sheet_page.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMenu;
class QModelIndex;
class QProgressBar;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace velloran::ui {

class FileListModel;
class FileListSortModel;

struct MediaFilesPageOptions {
    // The container names, column titles and subtitle extensions; null: the
    // application's.
    std::shared_ptr<const app::MediaFilesTexts> texts;
    // The brand; unset: the application's.
    std::optional<std::string> brandName;
    // The published catalogue; "" means "./ares.dll".
    std::string catalogue;
};

class CMyMediaDisplayPage : public SheetPage {
    Q_OBJECT
  public:
    explicit CMyMediaDisplayPage(MediaFilesPageOptions options = {}, QWidget* parent = nullptr);
    ~CMyMediaDisplayPage() override;

    static constexpr int kInitialTreeWidth = 200;
    static constexpr int kMinTreeWidth = 20;
    // The list keeps at least this much, so the tree is at most the page's
    // width less 28 pixels (margins and the splitter handle included).
    static constexpr int kMinListWidth = 16;
    static constexpr int kSplitterHandle = 4;

    // The command of "&Edit Metadata": the editor for the first selected
    // row. Opens the dialog without waiting for it.
    void EditSelectedMetadata();
    // The context menu of a list row (in view coordinates); null when the
    // point hits no row. The caller owns the menu.
    QMenu* rowMenu(const QPoint& pos);

    QTreeWidget* tree() const { return tree_; }
    QTreeView* list() const { return list_; }
    QTreeWidget* newPlaylistList() const { return newPlaylist_; }
    QSplitter* splitter() const { return splitter_; }
    FileListModel* listModel() const { return model_; }
    FileListSortModel* sortModel() const { return sorted_; }
    browser::MediaTreeModel& treeModel() { return *treeModel_; }
    browser::ListFill& listFill() { return *fill_; }
    MetadataEditDialog* editor() const { return editor_; }
    QMessageBox* failureMessage() const { return failure_; }
    QLabel* status() const { return status_; }
    bool writing() const { return writer_.running() || writePending_; }
    // The file list's row `row` (in view order) as texts.
    QStringList rowTexts(int row) const;

  signals:
    // A tag write has ended (after the row and the dialog were updated).
    void tagWriteFinished(bool ok);

  private:
    void onCurrentItemChanged(QTreeWidgetItem* current);
    void onItemExpansion(QTreeWidgetItem* item, bool expand);
    void onContextMenu(const QPoint& pos);
    void onApply();
    void onWriteFinished(const browser::TagWriteOutcome& outcome);
    void showFillState(bool running, int rowsListed);
    int sourceRowOf(const QModelIndex& viewIndex) const;
    browser::MetadataEdit editOfRow(int sourceRow) const;
    std::vector<std::string> columnTitles() const;

    std::shared_ptr<const app::MediaFilesTexts> texts_;
    browser::ColumnTitles titles_;
    QTreeWidget* tree_ = nullptr;
    QTreeView* list_ = nullptr;
    QTreeWidget* newPlaylist_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* busy_ = nullptr;
    FileListModel* model_ = nullptr;
    FileListSortModel* sorted_ = nullptr;
    QString listingText_;
    QString listedText_;
    QString listedOneText_;
    QString failedText_;

    std::unique_ptr<TreeWidgetControl> treeControl_;
    std::unique_ptr<browser::MediaTreeModel> treeModel_;
    std::unique_ptr<FileListSink> sink_;
    std::unique_ptr<browser::ListFill> fill_;  // after the sink: stops before it goes

    QPointer<MetadataEditDialog> editor_;
    QPointer<QMessageBox> failure_;
    std::optional<browser::MetadataEdit> editing_;
    bool writePending_ = false;
    browser::TagWriteTask writer_;  // last: a running write ends before the page goes
};

}  // namespace velloran::ui
