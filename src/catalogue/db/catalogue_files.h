// The catalogue files of the program folder (names relative to the current
// directory, which is the program folder) and the opening of them.
#pragma once

#include "catalogue/db/sqlite_db.h"

#include <string>

namespace velloran::catalogue::db {

// Read by the server and the library browser; replaced only by publishing.
inline constexpr char kPublishedCatalogue[] = "./ares.dll";
// Written by every scan, insert and delete of the control panel.
inline constexpr char kWorkingCatalogue[] = "./rereva.dll";
// An earlier release's catalogue and working copy (upgraded once, then deleted).
inline constexpr char kLegacyCatalogue[] = "./data.sqlite";
inline constexpr char kLegacyWorkingCatalogue[] = "./MyData.sqlite";

// The schema of the shipped catalogue (res/catalogue.sql, built in):
// the six tables and their indexes.
const char* catalogueSchema();

// Adds the schema's indexes (and those of `subfolderisempty`) that an older
// catalogue lacks; tables that are missing are left alone. Quiet.
void ensureCatalogueIndexes(SqliteDb& db);

// Creates `path` as an empty catalogue from the schema, atomically (built
// beside it, then renamed). Fails (false) when it exists already.
bool createEmptyCatalogue(const std::string& path);

// A missing "./ares.dll" is created from the schema (an empty catalogue)
// rather than leaving a file without tables. True when it exists afterwards.
bool ensurePublishedCatalogue();

// Opens "./rereva.dll" for writing, without flushes to disk. A missing working
// copy is first taken back from the published file. 0, or 1 after
// "db open error.\n".
int openWorkingCatalogue(SqliteDb& db);
// Opens "./ares.dll", creating it from the schema when missing. 0 or 1.
int openPublishedCatalogue(SqliteDb& db);

}  // namespace velloran::catalogue::db
