// Where the registry says the in-process server of a class lives.
#ifndef PLATEFORME_COM_CHEMIN_SERVEUR_H_
#define PLATEFORME_COM_CHEMIN_SERVEUR_H_

#include <string>

#include "plateforme/types.h"

namespace plateforme::com {

// Reads the default value of HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// into *chemin. S_OK only for a string that is an absolute path: a server
// is never looked for anywhere but where the registry says, so a relative
// or empty value counts as no registration. REGDB_E_CLASSNOTREG when the
// key or value is missing or not such a path; REGDB_E_READREGDB when the
// registry is damaged or not a registry; E_OUTOFMEMORY; for a registry out
// of reach, HRESULT_FROM_WIN32 of the registry's code (ERROR_BUSY: held by
// another process; ERROR_TOO_MANY_OPEN_FILES; ERROR_ACCESS_DENIED;
// ERROR_UNTRUSTED_MOUNT_POINT: refused as a file that others could change).
HRESULT CheminServeur(const CLSID& clsid, std::string* chemin);

}  // namespace plateforme::com

#endif  // PLATEFORME_COM_CHEMIN_SERVEUR_H_
