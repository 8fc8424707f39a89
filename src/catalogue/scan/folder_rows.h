// Removing a shared folder's rows from the working copy, for a refresh (the
// folder is walked again right after) or for a delete.
#pragma once

#include <string>
#include <vector>

namespace velloran::catalogue::db {
class SqliteDb;
}

namespace velloran::catalogue::scan {

enum class RemoveMode { Refresh, Delete };

// True when a proper ancestor of `folder` (the folder cut back to an earlier
// separator) is one of `listed`.
bool hasListedAncestor(const std::string& folder, const std::vector<std::string>& listed);
// The listed items that start with `folder` (the folder itself included).
int listedUnder(const std::string& folder, const std::vector<std::string>& listed);

// The folders a refresh of `selected` walks: the selected ones and every
// listed folder below one of them (its rows go with its parent's, and the
// parent's walk does not enter it), in list order; selected folders that are
// not listed come last. All end with a separator.
std::vector<std::string> foldersToRewalk(const std::vector<std::string>& selected,
                                         const std::vector<std::string>& listed);

// `folder` ends with a separator; `listed` is the page's list as it is now
// (the folder itself included). On the caller's connection to the working
// copy:
// - refresh: every row at any depth below the folder (media, folder flags,
//   `subfolder`, `errorinfo` by parent) and its `sharedfolder` row;
// - delete, below a listed ancestor: only the folder flags under this shared
//   root; its media rows stay, under the ancestor;
// - delete, containing other listed folders: the rows whose shared root is
//   this folder and its `sharedfolder` row; the contained folders keep theirs;
// - delete otherwise: as refresh without the `sharedfolder` row.
// In delete mode the `sharedfolder` row then goes from the published file
// (directly) and from the working copy.
void removeFolderRows(db::SqliteDb& working, const std::string& folder, RemoveMode mode,
                      const std::vector<std::string>& listed);

}  // namespace velloran::catalogue::scan
