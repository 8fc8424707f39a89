// Settings for a connection that writes many rows in a row (a scan job).
#pragma once

#include "catalogue/db/sqlite_db.h"

namespace velloran::catalogue::db {

// A page cache of a fixed size (8 MiB): large enough for a batch of rows with
// their index pages, bounded whatever the catalogue's size. Changes no row.
void prepareForBulkWrites(SqliteDb& db);

}  // namespace velloran::catalogue::db
