// One registration: load a server, call its registration export, unload it.
#ifndef OUTILS_ENREGISTREUR_APPELSERVEUR_H_
#define OUTILS_ENREGISTREUR_APPELSERVEUR_H_

#include <string>

#include "plateforme/erreurs.h"
#include "plateforme/types.h"

namespace enregistreur {

// Which of the two registration exports a call makes.
enum class Sens { Enregistrer, Desenregistrer };

// How one registration went.
struct Bilan {
  enum class Etat {
    Reussi,           // the export returned a success code
    Echoue,           // the export returned resultat, a failure code
    NonCharge,        // the file could not be loaded; raison says why
    SansPointEntree,  // loaded, but it does not export the entry point
    Refuse            // others could change the file: never run; raison says so
  };
  Etat etat;
  HRESULT resultat;
  // Why it could not be loaded or was refused; after a failed export, the
  // registry's refusal when that is why (the export's code cannot say).
  std::string raison;
  std::string chemin;            // the file loaded; the name given when none was
  DWORD erreur = ERROR_SUCCESS;  // NonCharge: the loader's code (ERROR_MOD_NOT_FOUND...)
};

// Loads the server `chemin` (LoadLibraryA's rules), calls DllRegisterServer, or
// DllUnregisterServer for Sens::Desenregistrer, and unloads it again. A file
// that the runtime would refuse to load (VerifierServeurA) is refused here
// too: a path before anything of it runs, a bare name that the loader
// finds in the program's directory once loaded, before its entry point.
Bilan Enregistrer(const std::string& chemin, Sens sens);

// The name of the export Enregistrer calls.
const char* NomPointEntree(Sens sens);

}  // namespace enregistreur

#endif  // OUTILS_ENREGISTREUR_APPELSERVEUR_H_
