#include "catalogue/db/bulk_writes.h"

#include <string>

namespace velloran::catalogue::db {

void prepareForBulkWrites(SqliteDb& db) {
    if (!db.isOpen()) return;
    // 8 MiB (a negative size is in KiB). A transaction larger than that
    // spills pages to the file before its commit, which costs little, while a
    // cache sized for the whole catalogue would make a refresh's memory grow
    // with the catalogue.
    db.execute(std::string("PRAGMA cache_size=-8192;"));
}

}  // namespace velloran::catalogue::db
