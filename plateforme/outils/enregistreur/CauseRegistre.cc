/*
 * Turns a registry error code into a translated clause that says what went wrong and what the user
 * can do about it. Traiter in main.cc puts it after the registry's name, and leaves the clause out
 * when the string is empty.
 */
#include "CauseRegistre.h"

#include "plateforme/erreurs.h"
#include "plateforme/langue.h"

namespace enregistreur {

std::string CauseRegistre(LONG faute) {
  switch (faute) {
    case ERROR_BUSY:
      return _("it is busy: another process holds it; try again once that process is done");
    case ERROR_DISK_FULL:
      return _(
          "the disk is full: no space is left to write the registry; free some space and "
          "try again");
    case ERROR_BADDB:
      return _(
          "it is damaged or is not a registry; move it aside and register the servers "
          "again");
    case ERROR_TOO_MANY_OPEN_FILES:
      return _(
          "too many open files: no file descriptor is left to open it; raise the limit "
          "(ulimit -n) or close files");
    case ERROR_ACCESS_DENIED:
      return _("access denied: the registry cannot be read or written; check its permissions");
    case ERROR_CANTOPEN:
    case ERROR_REGISTRY_IO_FAILED:
      return _("the system cannot open, read or write it; check that file and its disk");
    // ERROR_SUCCESS ends here too, so an export that failed with no registry fault noted gets no
    // invented cause.
    default:
      return "";
  }
}

}  // namespace enregistreur
