/*
 * Holds the items as nodes owned by their parent through unique_ptr, under a hidden top node; a
 * TreeItem is the address of its node. kNoItem stands for the top node, so appending to it adds a
 * root, and parent() maps the top node back to kNoItem. Deleting children frees the whole subtree
 * and first moves the selection up out of it.
 */
#include "browser/memory_tree.h"

namespace velloran::browser {

struct MemoryTree::Node {
    std::string text;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Searches the whole subtree depth first, not only the direct children.
    bool contains(const Node* other) const {
        for (const auto& child : children) {
            if (child.get() == other || child->contains(other)) return true;
        }
        return false;
    }
    // Counts descendants but not the node itself, so the top node's count is the number of items
    // in the tree.
    size_t count() const {
        size_t n = children.size();
        for (const auto& child : children) n += child->count();
        return n;
    }
};

MemoryTree::MemoryTree() : top_(std::make_unique<Node>()) {}
MemoryTree::~MemoryTree() = default;

MemoryTree::Node* MemoryTree::node(TreeItem item) const {
    return item == kNoItem ? top_.get() : static_cast<Node*>(item);
}

TreeItem MemoryTree::appendChild(TreeItem parent, const std::string& text) {
    Node* owner = node(parent);
    auto child = std::make_unique<Node>();
    child->text = text;
    child->parent = owner;
    owner->children.push_back(std::move(child));
    // The handle stays valid until the children of its parent, or of an ancestor, are deleted.
    return owner->children.back().get();
}

void MemoryTree::deleteChildren(TreeItem item) {
    Node* owner = node(item);
    // Without this step the selection would point at a freed node; it moves to the item whose
    // children go, without calling the selection handler.
    if (selected_ != kNoItem && owner->contains(static_cast<Node*>(selected_))) {
        selected_ = item;  // as a tree widget does when the selection goes away
    }
    owner->children.clear();
}

TreeItem MemoryTree::parent(TreeItem item) const {
    if (item == kNoItem) return kNoItem;
    Node* up = node(item)->parent;
    // A root's parent is the hidden top node, which callers see as kNoItem.
    return up == top_.get() ? kNoItem : up;
}

std::string MemoryTree::text(TreeItem item) const {
    return item == kNoItem ? std::string() : node(item)->text;
}

bool MemoryTree::hasChildren(TreeItem item) const {
    return !node(item)->children.empty();
}

std::vector<TreeItem> MemoryTree::children(TreeItem item) const {
    std::vector<TreeItem> out;
    for (const auto& child : node(item)->children) out.push_back(child.get());
    return out;
}

void MemoryTree::select(TreeItem item) {
    if (item == selected_) return;  // a tree reports only real changes
    selected_ = item;
    if (onSelect_) onSelect_(item);
}

void MemoryTree::setSelectionHandler(std::function<void(TreeItem)> handler) {
    onSelect_ = std::move(handler);
}

TreeItem MemoryTree::findChild(TreeItem parent, std::string_view text) const {
    for (const auto& child : node(parent)->children) {
        if (child->text == text) return child.get();
    }
    return kNoItem;
}

size_t MemoryTree::itemCount() const {
    return top_->count();
}

}  // namespace velloran::browser
