// The tree the media tree logic works on. The Media Files page implements it
// with its tree widget; the tests and the headless browse command use
// MemoryTree. Items carry text only and are always appended as last child.
#pragma once

#include <string>
#include <vector>

namespace velloran::browser {

// An opaque handle of one tree item; kNoItem is the invisible top of the tree
// (the parent of the roots) and the answer "none".
using TreeItem = void*;
constexpr TreeItem kNoItem = nullptr;

class TreeControl {
  public:
    virtual ~TreeControl() = default;

    // Appends a child with `text` under `parent` (kNoItem: a new root).
    virtual TreeItem appendChild(TreeItem parent, const std::string& text) = 0;
    // Deletes every child of `item`, and everything below them.
    virtual void deleteChildren(TreeItem item) = 0;
    // kNoItem for a root.
    virtual TreeItem parent(TreeItem item) const = 0;
    virtual std::string text(TreeItem item) const = 0;
    // True when the item has at least one child (the tree then shows its
    // expand button).
    virtual bool hasChildren(TreeItem item) const = 0;
    // The children of `item` in order (kNoItem: the roots).
    virtual std::vector<TreeItem> children(TreeItem item) const = 0;
    // Makes `item` the selected (caret) item.
    virtual void select(TreeItem item) = 0;
};

}  // namespace velloran::browser
