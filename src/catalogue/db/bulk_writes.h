// Settings for a connection that writes many rows in a row (a scan job).
#pragma once

#include "catalogue/db/sqlite_db.h"

namespace velloran::catalogue::db {

// A page cache large enough to hold a whole catalogue of tens of thousands
// of rows with its indexes, so that a long transaction does not spill pages
// to the file before its commit. Changes no row.
void prepareForBulkWrites(SqliteDb& db);

}  // namespace velloran::catalogue::db
