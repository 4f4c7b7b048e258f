// Recognising the registry file from its first bytes, before SQLite opens
// it for writing. SQLite, on opening a file, rolls back a journal left
// beside it, replays or removes a write-ahead log and may switch its journal
// mode: to a database of another program that is a change, and a file that
// is not ours must keep every byte, side files included. So the header is
// read with a plain read(2) first, and only our registry (or a file with
// nothing in it yet) is handed to SQLite.
#ifndef PLATEFORME_SRC_REGISTRE_ENTETE_H_
#define PLATEFORME_SRC_REGISTRE_ENTETE_H_

#include <cstdint>
#include <string>

#include "plateforme/erreurs.h"
#include "plateforme/types.h"

namespace plateforme::registre {

// What a registry of a schema newer than this build's gives: the file is
// sound, only beyond what this build can read, so it is left alone.
inline constexpr LONG kErreurPlusRecent = ERROR_UNKNOWN_REVISION;

// Whether SQLite may open `fichier`, whose start is read from `fd` (the
// file open for reading, from its first byte), for writing, for a build
// that knows the schema up to `version_connue`. ERROR_SUCCESS for a file that is empty (a
// registry being made, or made by a process killed before its first commit:
// nothing in it to lose), for our registry of that version or an older one
// in a rollback journal mode, and for a SQLite database that never held a
// schema and has no side file with data in it. kErreurPlusRecent for our
// registry of a newer version (the sentence noted, see RefuserPlusRecent).
// ERROR_BADDB for anything else: a file too short for a header, another
// format, another program's database, one in WAL mode. Errors of the read
// itself: ERROR_CANTOPEN for a directory, ERROR_REGISTRY_IO_FAILED.
LONG ExaminerEntete(int fd, const std::string& fichier, int64_t version_connue);

// Notes, for RaisonDernierRefusA, that the registry `fichier` has the schema
// `version`, newer than the `version_connue` of this build, and how to go
// on; returns kErreurPlusRecent.
LONG RefuserPlusRecent(const std::string& fichier, int64_t version, int64_t version_connue);

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_ENTETE_H_
