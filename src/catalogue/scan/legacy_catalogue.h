// The catalogue of an earlier release ("./data.sqlite", with its working copy
// "./MyData.sqlite"): read once by the upgrade, then deleted. A file that
// cannot be read (a format this release's SQLite does not know, a damaged
// file) is never deleted: both files stay, the user is told once, and the
// file is remembered so that the next starts do not try again, until it
// changes.
#pragma once

#include "catalogue/db/tables.h"

#include <string>
#include <vector>

namespace velloran::catalogue::scan {

// Beside "./data.sqlite": the size and modification time of the copy that
// could not be read.
inline constexpr char kLegacyUnreadableMark[] = "./data.sqlite.unreadable";

// Told to the user with the upgrade's finished message when the old catalogue
// could not be read.
inline constexpr char kLegacyUnreadableNotice[] =
    "The catalogue of the earlier release (data.sqlite) could not be read, so no shared folder "
    "was taken from it. It was kept, with MyData.sqlite, in the program folder; add the folders "
    "again with Add.";

// Whether the page's start should run the upgrade: "./data.sqlite" is there
// and is not the copy already found unreadable.
bool legacyCatalogueWaiting();

// The old catalogue's shared folders. False when the file cannot be opened or
// its `sharedfolder` table cannot be read.
bool readLegacySharedFolders(std::vector<db::SharedFolderRow>& rows);

// After an upgrade that read the old catalogue: both old files and any mark go.
void removeLegacyCatalogue();
// After an upgrade that could not read it: the files stay, the mark records
// this copy.
void markLegacyCatalogueUnreadable();

}  // namespace velloran::catalogue::scan
