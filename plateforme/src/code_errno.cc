/*
 * Folds the errno of a failed file operation into a few system error codes through one switch; 0
 * has no case, so it gives ERROR_CANTOPEN, not success.
 */
#include "code_errno.h"

#include <errno.h>

#include "plateforme/erreurs.h"

namespace plateforme {

LONG CodeErrno(int erreur) {
  switch (erreur) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
      return ERROR_BAD_PATHNAME;
    default:
      return ERROR_CANTOPEN;
  }
}

}  // namespace plateforme
