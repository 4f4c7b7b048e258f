// The registry file made ready for SQLite: examined, and created when a
// write needs it, never through a symbolic link.
#ifndef PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_
#define PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_

#include <string>

#include "plateforme/types.h"

namespace plateforme::confiance {

// What PreparerRegistre does with a registry file that is missing.
enum class SiAbsent { Laisser, Creer };

// Examines the registry `fichier` (Examiner, for the registry). When it is
// missing and `si_absent` is SiAbsent::Creer, creates each missing
// directory (0700) and the file (0600, empty), each exclusively and without
// following a link, then examines it again. ERROR_SUCCESS with *a_ouvrir, the file's path without
// links (every directory on it trusted, so no one else can change what it
// names before SQLite opens it); ERROR_SUCCESS with *absent when the file
// is missing and left so. ERROR_UNTRUSTED_MOUNT_POINT when refused,
// also for a creation that would go through a link leading nowhere; else
// ERROR_ACCESS_DENIED (cannot be searched or created), ERROR_PATH_NOT_FOUND,
// ERROR_CANTOPEN. Thread-safe; concurrent creators both succeed.
LONG PreparerRegistre(const std::string& fichier, SiAbsent si_absent, std::string* a_ouvrir,
                      bool* absent);

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_FICHIER_REGISTRE_H_
