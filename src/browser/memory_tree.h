// A TreeControl held in memory: for the tests and the headless browse command.
#pragma once

#include "browser/tree_control.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::browser {

class MemoryTree : public TreeControl {
  public:
    MemoryTree();
    ~MemoryTree() override;

    TreeItem appendChild(TreeItem parent, const std::string& text) override;
    void deleteChildren(TreeItem item) override;
    TreeItem parent(TreeItem item) const override;
    std::string text(TreeItem item) const override;
    bool hasChildren(TreeItem item) const override;
    std::vector<TreeItem> children(TreeItem item) const override;
    void select(TreeItem item) override;

    TreeItem selected() const { return selected_; }
    // Called by select(); the list fill hooks in here in the tests.
    void setSelectionHandler(std::function<void(TreeItem)> handler);

    // The first child of `parent` whose text equals `text`, or kNoItem.
    TreeItem findChild(TreeItem parent, std::string_view text) const;
    // Number of items in the whole tree (to check that nothing is leaked or
    // duplicated).
    size_t itemCount() const;

  private:
    struct Node;
    Node* node(TreeItem item) const;
    std::unique_ptr<Node> top_;
    TreeItem selected_ = kNoItem;
    std::function<void(TreeItem)> onSelect_;
};

}  // namespace velloran::browser
