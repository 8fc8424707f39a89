/*
 * Implements the browser core's TreeControl over a QTreeWidget: each TreeItem handle is a
 * QTreeWidgetItem pointer, and kNoItem stands for the widget's invisible root, so appending to,
 * clearing or listing kNoItem works on the top level.
 */
#include "ui/browser/tree_widget_control.h"

#include <QTreeWidget>

namespace velloran::ui {

using browser::kNoItem;
using browser::TreeItem;

QTreeWidgetItem* TreeWidgetControl::itemOrTop(TreeItem item) const {
    return item == kNoItem ? tree_.invisibleRootItem() : widgetItem(item);
}

TreeItem TreeWidgetControl::appendChild(TreeItem parent, const std::string& text) {
    auto* child = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    itemOrTop(parent)->addChild(child);
    // The new item's pointer is its handle.
    return child;
}

void TreeWidgetControl::deleteChildren(TreeItem item) {
    const QList<QTreeWidgetItem*> gone = itemOrTop(item)->takeChildren();
    // takeChildren detaches the children; qDeleteAll then frees them, and with them their own
    // subtrees.
    qDeleteAll(gone);
}

TreeItem TreeWidgetControl::parent(TreeItem item) const {
    if (item == kNoItem) return kNoItem;
    return widgetItem(item)->parent();  // null for a top-level item
}

std::string TreeWidgetControl::text(TreeItem item) const {
    // kNoItem has no text: an empty string.
    if (item == kNoItem) return {};
    return widgetItem(item)->text(0).toStdString();
}

bool TreeWidgetControl::hasChildren(TreeItem item) const {
    return itemOrTop(item)->childCount() > 0;
}

std::vector<TreeItem> TreeWidgetControl::children(TreeItem item) const {
    QTreeWidgetItem* parent = itemOrTop(item);
    std::vector<TreeItem> out;
    out.reserve(parent->childCount());
    for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i));
    return out;
}

void TreeWidgetControl::select(TreeItem item) {
    tree_.setCurrentItem(widgetItem(item));
}

}  // namespace velloran::ui
