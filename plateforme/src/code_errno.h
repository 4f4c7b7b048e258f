// The system error code for an errno of a file operation of this layer: one
// mapping for the registry, the checks of trust and the loader, so that a
// cause reads the same whoever met it.
#ifndef PLATEFORME_SRC_CODE_ERRNO_H_
#define PLATEFORME_SRC_CODE_ERRNO_H_

#include "plateforme/types.h"

namespace plateforme {

// ERROR_ACCESS_DENIED (EACCES, EPERM, EROFS), ERROR_TOO_MANY_OPEN_FILES
// (EMFILE, ENFILE), ERROR_NOT_ENOUGH_MEMORY, ERROR_DISK_FULL (ENOSPC,
// EDQUOT), ERROR_FILENAME_EXCED_RANGE (ENAMETOOLONG), ERROR_BAD_PATHNAME
// (ELOOP: too many links), else ERROR_CANTOPEN. A missing file (ENOENT) is ERROR_CANTOPEN
// too: only the caller knows whether missing means "no such key", "no such
// server" or a file gone between two looks, so a caller to whom it matters
// tells ENOENT apart before calling this.
LONG CodeErrno(int erreur);

}  // namespace plateforme

#endif  // PLATEFORME_SRC_CODE_ERRNO_H_
