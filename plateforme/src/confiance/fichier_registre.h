// The registry file made ready for SQLite: examined, and created when a
// write needs it, never through a symbolic link.
#ifndef PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_
#define PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_

#include <string>

#include "confiance/descripteur.h"
#include "plateforme/types.h"

namespace plateforme::confiance {

// What PreparerRegistre does with a registry file that is missing.
enum class SiAbsent { Laisser, Creer };

// The registry file as PreparerRegistre leaves it for SQLite.
struct RegistrePrepare {
  // The file's path without links: every directory on it trusted, so no
  // one else can change what it names before SQLite opens it.
  std::string chemin;
  // That file, open for reading (non-blocking): what its first bytes say
  // is read from here, never from the path again.
  Descripteur lecture;
  // The file is missing and was left so: nothing to read.
  bool absent = false;
};

// Examines the registry `fichier` (Examiner, for the registry). When it is
// missing and `si_absent` is SiAbsent::Creer, creates each missing
// directory (0700) and the file (0600, empty), each exclusively and without
// following a link, then examines it again. ERROR_SUCCESS with
// prepare->chemin and prepare->lecture, or with prepare->absent when the
// file is missing and left so. ERROR_UNTRUSTED_MOUNT_POINT when refused,
// also for a creation that would go through a link leading nowhere; else
// ERROR_ACCESS_DENIED (cannot be searched or created), ERROR_PATH_NOT_FOUND,
// and the codes of CodeErrno (code_errno.h) for the file that cannot be
// opened. Thread-safe; concurrent creators both succeed.
LONG PreparerRegistre(const std::string& fichier, SiAbsent si_absent, RegistrePrepare* prepare);

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_
