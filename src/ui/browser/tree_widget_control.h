// The media tree's TreeControl over a QTreeWidget: an item handle is the
// widget's item, texts cross as UTF-8.
#pragma once

#include "browser/tree_control.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velloran::ui {

class TreeWidgetControl final : public browser::TreeControl {
  public:
    explicit TreeWidgetControl(QTreeWidget& tree) : tree_(tree) {}

    browser::TreeItem appendChild(browser::TreeItem parent, const std::string& text) override;
    void deleteChildren(browser::TreeItem item) override;
    browser::TreeItem parent(browser::TreeItem item) const override;
    std::string text(browser::TreeItem item) const override;
    bool hasChildren(browser::TreeItem item) const override;
    std::vector<browser::TreeItem> children(browser::TreeItem item) const override;
    void select(browser::TreeItem item) override;

    static QTreeWidgetItem* widgetItem(browser::TreeItem item) {
        return static_cast<QTreeWidgetItem*>(item);
    }

  private:
    QTreeWidgetItem* itemOrTop(browser::TreeItem item) const;
    QTreeWidget& tree_;
};

}  // namespace velloran::ui
