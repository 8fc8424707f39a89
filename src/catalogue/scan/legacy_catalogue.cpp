/*
 * Detects, reads and retires an earlier release's catalogue. When the old file cannot be read, its
 * stamp of size and modification time is written to a mark file. legacyCatalogueWaiting then skips
 * that exact copy on later starts, but tries again once the stamp differs. removeLegacyCatalogue
 * deletes the old files and the mark together.
 */
#include "catalogue/scan/legacy_catalogue.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"

#include <sys/stat.h>

namespace velloran::catalogue::scan {

namespace {

// "size seconds.nanoseconds" of the file's current state ("" when missing).
std::string fileStamp(const char* path) {
    struct stat st;
    // A file that cannot be stat'ed yields an empty stamp.
    if (stat(path, &st) != 0) return {};
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

bool legacyCatalogueWaiting() {
    if (!platform::fileExists(db::kLegacyCatalogue)) return false;
    std::string mark;
    // Without a readable mark the upgrade is due; with one, only if the file has changed since it
    // was marked.
    if (!platform::readFile(kLegacyUnreadableMark, mark)) return true;
    return mark != fileStamp(db::kLegacyCatalogue);
}

bool readLegacySharedFolders(std::vector<db::SharedFolderRow>& rows) {
    // Cleared first, so every false return leaves the vector empty.
    rows.clear();
    if (!platform::fileExists(db::kLegacyCatalogue)) return false;
    db::SqliteDb old;
    if (old.openExisting(db::kLegacyCatalogue) != 0) return false;
    db::SqliteRecordset rs;
    if (rs.init(old, "select * from sharedfolder") != 0) return false;
    while (rs.next()) rows.push_back({rs.getText(0), rs.getText(1)});
    return true;
}

void removeLegacyCatalogue() {
    platform::removeFile(db::kLegacyCatalogue);
    platform::removeFile(db::kLegacyWorkingCatalogue);
    platform::removeFile(kLegacyUnreadableMark);
}

void markLegacyCatalogueUnreadable() {
    platform::writeFileAtomic(kLegacyUnreadableMark, fileStamp(db::kLegacyCatalogue));
}

}  // namespace velloran::catalogue::scan
