// What the media tree remembers about the items it made: the shared folders,
// the folder behind each folder item (one list per kind), and the playlist
// file behind each playlist item. Owned by the page; used on the UI thread.
#pragma once

#include "browser/tree_control.h"

#include <functional>
#include <string>
#include <vector>

namespace velloran::browser {

struct SharedFolderEntry {
    std::string path;  // with a trailing separator
    std::string name;  // the display name
};

struct FolderEntry {
    std::string path;
    std::string name;
    TreeItem item = kNoItem;
    TreeItem parent = kNoItem;
};

class FolderRegistry {
  public:
    std::vector<SharedFolderEntry>& sharedFolders() { return shared_; }
    const std::vector<SharedFolderEntry>& sharedFolders() const { return shared_; }

    // Kinds 1, 2 and 3 have a list each; other kinds have none.
    void add(int kind, FolderEntry entry);
    void clear(int kind);
    // The path of the first entry of the kind's list whose item is `item`,
    // or "".
    std::string pathOf(TreeItem item, int kind) const;
    // Removes every entry whose parent is `parent`, and, recursively, the
    // entries below a removed one.
    void removeBelow(TreeItem parent, int kind);
    // Removes the entries of the kind's list for which `drop` is true.
    void removeIf(int kind, const std::function<bool(const FolderEntry&)>& drop);
    const std::vector<FolderEntry>& entries(int kind) const;

  private:
    std::vector<FolderEntry>* list(int kind);
    std::vector<SharedFolderEntry> shared_;
    std::vector<FolderEntry> lists_[3];
};

class PlaylistRegistry {
  public:
    void clear() { entries_.clear(); }
    void add(TreeItem item, std::string path) { entries_.push_back({item, std::move(path)}); }
    // The playlist's full path, or "<N/A>" for an item that is not registered.
    std::string pathOf(TreeItem item) const;
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        TreeItem item;
        std::string path;
    };
    std::vector<Entry> entries_;
};

}  // namespace velloran::browser
