// The registry's schema and how a file of an older one is brought up to it.
//
// The schema is the list of steps that built it, oldest first: step i takes
// a file of schema version i to version i + 1 (version 0: a database with
// nothing in it). A new registry runs every step, an older one the steps it
// lacks; the text that does so stamps the file with our application id and
// the version reached, and runs inside the caller's transaction, so that a
// process killed part-way leaves the older version whole. A released step
// never changes: a change of schema is one more step.
//
// A file is data, never code: besides its version, a registry must hold
// exactly the schema objects its version's steps make (EmpreinteSchema), so
// that a trigger, a view or an index of someone else's never comes with it.
#ifndef PLATEFORME_SRC_REGISTRE_SCHEMA_H_
#define PLATEFORME_SRC_REGISTRE_SCHEMA_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plateforme::registre {

// Marks a database as this registry; anything else is a foreign file.
inline constexpr int kIdApplication = 0x51524547;  // "QREG"
// The version of the schema this build writes: the number of its steps.
inline constexpr int kVersionSchema = 1;

// The system's steps, kVersionSchema of them. Thread-safe.
const std::vector<std::string>& EtapesSchema();

// The SQL that takes a file of version `depuis` to version etapes.size():
// the steps it lacks, then the application id and that version stamped.
// REQUIRES: depuis <= etapes.size().
std::string TexteMontee(const std::vector<std::string>& etapes, int64_t depuis);

// The schema objects of `db` as one text: each table's, index's, view's
// and trigger's type, name, table and SQL as SQLite keeps them (the SQL
// says every column, its type, collation and constraints), in a fixed
// order. sqlite_stat1 is left out: ANALYZE makes it, and it holds the
// query planner's statistics, no code. SQLITE_OK, or SQLite's failure to
// read the schema (a damaged file).
int EmpreinteSchema(sqlite3* db, std::string* empreinte);

// EmpreinteSchema of what the first `version` steps of `etapes` make in
// an empty database, built in memory. SQLITE_OK, or SQLite's failure.
// REQUIRES: 0 < version <= etapes.size().
int EmpreinteAttendue(const std::vector<std::string>& etapes, int64_t version,
                      std::string* empreinte);

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_SCHEMA_H_
