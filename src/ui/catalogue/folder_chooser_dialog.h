// "Folder directory": the folder chooser. A tree of places (home, desktop,
// the file system, every mounted volume) whose branches are listed the first
// time they are expanded, on a thread of their own and inserted in chunks, so
// that a folder with ten thousand subfolders never freezes the window. OK
// hands the chosen folder to the chosen-folder record; Cancel keeps the path
// as the last path.
#pragma once

#include "browser/folder_places.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace velloran::ui {

class FolderChooserDialog : public QDialog {
    Q_OBJECT
  public:
    // `places` = the top items; empty = the places of this computer.
    explicit FolderChooserDialog(QWidget* parent = nullptr,
                                 std::vector<browser::Place> places = {});
    ~FolderChooserDialog() override;

    QTreeWidget* tree() const { return tree_; }
    // The file-system path of the selected item ("" before a selection).
    const std::string& currentPath() const { return currentPath_; }
    // Items whose listing is still running or being inserted.
    int fillsInHand() const { return fillsInHand_; }

    void accept() override;
    void reject() override;

    static constexpr int kChunk = 400;  // items inserted per turn of the event loop

    // Item data roles.
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kFilledRole = Qt::UserRole + 2;

  signals:
    // A branch has been listed and inserted completely.
    void branchFilled(QTreeWidgetItem* item);

  private:
    void onExpanded(QTreeWidgetItem* item);
    // Opens the tree one level further towards returnPath_ below `item`.
    void walkTowardsReturnPath(QTreeWidgetItem* item);
    void insertChunk(QTreeWidgetItem* item,
                     std::shared_ptr<std::vector<browser::Subfolder>> entries, size_t from);

    QTreeWidget* tree_;
    std::string currentPath_;
    // Where the chooser was when it was last cancelled: it opens there again.
    std::string returnPath_;
    std::atomic<bool> closing_{false};
    std::vector<std::thread> listers_;
    int fillsInHand_ = 0;
};

}  // namespace velloran::ui
