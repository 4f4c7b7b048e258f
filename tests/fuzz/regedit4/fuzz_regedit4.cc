// Fuzzes the registre tool's text form: each input is a REGEDIT4 text (the
// file `registre importer` reads). A text the reader accepts must be one
// the registry takes whole: no name holding a NUL (the calls would cut it
// there and make another key), every change applied on a memory store
// without a failure. What is then exported must read back and export to
// the same text.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Arborescence.h"
#include "Regedit4.h"
#include "fuzz/support/Verifier.h"
#include "plateforme/registre_magasin.h"

CIBLE_FUZZ(const uint8_t* donnees, size_t taille) {
  const std::string texte(reinterpret_cast<const char*>(donnees), taille);
  std::vector<registre::Changement> changements;
  std::string erreur;
  if (!registre::AnalyserRegedit4(texte, &changements, &erreur)) {
    VERIFIER(erreur.rfind("line ", 0) == 0 || erreur.rfind("empty text", 0) == 0);
    return 0;
  }
  for (const registre::Changement& c : changements) {
    VERIFIER(c.cle.find('\0') == std::string::npos);
    VERIFIER(c.nom.find('\0') == std::string::npos);
  }
  plateforme::MagasinInstalle installe(plateforme::CreerMagasinMemoire());
  VERIFIER(registre::Appliquer(changements, &erreur) == ERROR_SUCCESS);
  std::ostringstream exporte;
  if (registre::Exporter("", exporte, &erreur) != ERROR_SUCCESS) {
    // Only a name with a line end in it has no line of its own.
    VERIFIER(erreur.find("holds a line break") != std::string::npos);
    return 0;
  }
  VERIFIER(registre::AnalyserRegedit4(exporte.str(), &changements, &erreur));
  plateforme::MagasinInstalle autre(plateforme::CreerMagasinMemoire());
  VERIFIER(registre::Appliquer(changements, &erreur) == ERROR_SUCCESS);
  std::ostringstream encore;
  VERIFIER(registre::Exporter("", encore, &erreur) == ERROR_SUCCESS);
  VERIFIER(encore.str() == exporte.str());
  return 0;
}
