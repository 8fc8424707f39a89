// The shipped catalogue's schema, built into the program from
// res/catalogue.sql so that a missing published file can be created at run
// time.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/catalogue_schema_sql.h"

namespace velloran::catalogue::db {

const char* catalogueSchema() {
    return kCatalogueSchemaSql;
}

}  // namespace velloran::catalogue::db
