// Compacting the working copy before it is published. SQLite keeps the pages
// that deleted rows free inside the file; after a large share is deleted (or
// Delete All) nearly the whole catalogue is free pages, and every publish
// would copy them all and the server would read them.
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/publish/publish.h"
#include "platform/dir.h"

namespace velloran::catalogue::publish {

bool compactWhenMostlyFree(const std::string& catalogue) {
    if (!platform::fileExists(catalogue)) return false;
    db::SqliteDb db;
    if (db.openExisting(catalogue) != 0) return false;
    const int pages = db::queryScalar(db, "PRAGMA page_count;");
    const int free = db::queryScalar(db, "PRAGMA freelist_count;");
    if (pages < kCompactMinPages || free * 2 <= pages) return false;
    // Rewrites the file without its free pages, in one transaction: a crash
    // half-way leaves the catalogue as it was.
    return db.execute(std::string("VACUUM;")) == 0;
}

}  // namespace velloran::catalogue::publish
