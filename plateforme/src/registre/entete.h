// Recognising the registry file from its first bytes, before SQLite opens
// it for writing. SQLite, on opening a file, rolls back a journal left
// beside it, replays or removes a write-ahead log and may switch its journal
// mode: to a database of another program that is a change, and a file that
// is not ours must keep every byte, side files included. So the header is
// read with a plain read(2) first, and only our registry (or a file with
// nothing in it yet) is handed to SQLite.
#ifndef PLATEFORME_SRC_REGISTRE_ENTETE_H_
#define PLATEFORME_SRC_REGISTRE_ENTETE_H_

#include <string>

#include "plateforme/types.h"

namespace plateforme::registre {

// Marks a database as this registry; anything else is a foreign file.
inline constexpr int kIdApplication = 0x51524547;  // "QREG"
inline constexpr int kVersionSchema = 1;

// Whether SQLite may open `fichier` for writing. ERROR_SUCCESS for a file
// that is empty (a registry being made, or made by a process killed before
// its first commit: nothing in it to lose), for our registry in a rollback
// journal mode, and for a SQLite database that never held a schema and has
// no side file with data in it. ERROR_BADDB for anything else: a file too
// short for a header, another format, another program's database, one in
// WAL mode, or ours in another schema version. Errors of the read itself:
// those of CodeErrno, and ERROR_REGISTRY_IO_FAILED.
LONG ExaminerEntete(const std::string& fichier);

// The system error code for an errno of opening or creating the registry:
// ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY,
// ERROR_DISK_FULL, else ERROR_CANTOPEN (a file gone between two looks
// included: it is not a missing key).
LONG CodeErrno(int erreur);

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_ENTETE_H_
