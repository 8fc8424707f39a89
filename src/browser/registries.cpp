/*
 * Keeps the records that link tree items to paths. FolderRegistry holds one vector of folder
 * entries per kind, with kinds 1 to 3 stored at lists_[0] to lists_[2]. PlaylistRegistry holds a
 * single vector of item/path pairs. Every lookup is a linear scan that returns the first match.
 * Every mutator does nothing for a kind outside 1 to 3, because list() returns null for it.
 */
#include "browser/registries.h"

#include <algorithm>

namespace velloran::browser {

std::vector<FolderEntry>* FolderRegistry::list(int kind) {
    // Kinds 1, 2 and 3 map to indexes 0, 1 and 2; any other kind gets null, so callers must test
    // the pointer.
    return kind >= 1 && kind <= 3 ? &lists_[kind - 1] : nullptr;
}

const std::vector<FolderEntry>& FolderRegistry::entries(int kind) const {
    static const std::vector<FolderEntry> kEmpty;
    // The function-local static empty vector gives a kind outside 1 to 3 a valid reference, so
    // pathOf can loop over it and find nothing.
    return kind >= 1 && kind <= 3 ? lists_[kind - 1] : kEmpty;
}

void FolderRegistry::add(int kind, FolderEntry entry) {
    if (auto* l = list(kind)) l->push_back(std::move(entry));
}

void FolderRegistry::clear(int kind) {
    if (auto* l = list(kind)) l->clear();
}

std::string FolderRegistry::pathOf(TreeItem item, int kind) const {
    for (const FolderEntry& e : entries(kind)) {
        if (e.item == item) return e.path;
    }
    return {};
}

void FolderRegistry::removeBelow(TreeItem parent, int kind) {
    auto* l = list(kind);
    if (!l) return;
    // Breadth-first over the removed items, so a deep folder chain costs no
    // recursion depth.
    std::vector<TreeItem> pending{parent};
    while (!pending.empty()) {
        const TreeItem p = pending.back();
        pending.pop_back();
        // stable_partition moves the entries whose parent is p to the tail and keeps the order of
        // the rest. For example, with A the parent of B and B the parent of C, removing below A
        // takes B out first and then C.
        auto it = std::stable_partition(l->begin(), l->end(),
                                        [p](const FolderEntry& e) { return e.parent != p; });
        // Each removed item is pushed onto pending, so its own children are removed in a later
        // pass.
        for (auto r = it; r != l->end(); ++r) pending.push_back(r->item);
        l->erase(it, l->end());
    }
}

void FolderRegistry::removeIf(int kind, const std::function<bool(const FolderEntry&)>& drop) {
    if (auto* l = list(kind)) l->erase(std::remove_if(l->begin(), l->end(), drop), l->end());
}

std::string PlaylistRegistry::pathOf(TreeItem item) const {
    for (const Entry& e : entries_) {
        if (e.item == item) return e.path;
    }
    // Unlike FolderRegistry::pathOf, a miss gives the text "<N/A>" rather than an empty string.
    return "<N/A>";
}

}  // namespace velloran::browser
