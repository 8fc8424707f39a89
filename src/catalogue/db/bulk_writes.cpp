#include "catalogue/db/bulk_writes.h"

#include <string>

namespace velloran::catalogue::db {

void prepareForBulkWrites(SqliteDb& db) {
    if (!db.isOpen()) return;
    // 64 MiB (a negative size is in KiB); memory is only taken as pages are used.
    db.execute(std::string("PRAGMA cache_size=-65536;"));
}

}  // namespace velloran::catalogue::db
