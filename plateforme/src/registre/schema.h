// The registry's schema and how a file of an older one is brought up to it.
//
// The schema is the list of steps that built it, oldest first: step i takes
// a file of schema version i to version i + 1 (version 0: a database with
// nothing in it). A new registry runs every step, an older one the steps it
// lacks; the text that does so stamps the file with our application id and
// the version reached, and runs inside the caller's transaction, so that a
// process killed part-way leaves the older version whole. A released step
// never changes: a change of schema is one more step.
#ifndef PLATEFORME_SRC_REGISTRE_SCHEMA_H_
#define PLATEFORME_SRC_REGISTRE_SCHEMA_H_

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

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_SCHEMA_H_
