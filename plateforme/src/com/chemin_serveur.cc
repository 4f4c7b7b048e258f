#include "com/chemin_serveur.h"

#include <new>
#include <string>
#include <vector>

#include "com/texte_guid.h"
#include "plateforme/cle_ouverte.h"
#include "plateforme/registre.h"

namespace plateforme::com {

namespace {

HRESULT DeErreurRegistre(LONG erreur) {
  // A key deleted under our feet is as good as missing.
  if (erreur == ERROR_FILE_NOT_FOUND || erreur == ERROR_KEY_DELETED) return REGDB_E_CLASSNOTREG;
  // Not the registry's fault: a caller told it cannot be read would move a
  // sound registry aside.
  if (erreur == ERROR_NOT_ENOUGH_MEMORY || erreur == ERROR_OUTOFMEMORY) return E_OUTOFMEMORY;
  // What is in the file cannot be used: the registry read error proper.
  if (erreur == ERROR_BADDB || erreur == ERROR_REGISTRY_CORRUPT) return REGDB_E_READREGDB;
  // The file may well be sound, only out of reach now (held by another
  // process, no file descriptor left, access refused): the system's code
  // is kept, so that no caller advises discarding it.
  return HRESULT_FROM_WIN32(erreur);
}

// What Lire reads and answers, through ExecuterLotRegistre.
struct Lecture {
  const CLSID* clsid;
  std::string* chemin;
  HRESULT resultat = REGDB_E_CLASSNOTREG;
};

// The reads of CheminServeur, inside the batch that makes them one state of
// the registry and one transaction of its file; the answer in resultat.
HRESULT Lire(const CLSID& clsid, std::string* chemin) {
  std::string sous_cle = "CLSID\\" + TexteGuid(clsid) + "\\InprocServer32";
  CleOuverte cle;
  LONG erreur =
      RegOpenKeyExA(HKEY_CLASSES_ROOT, sous_cle.c_str(), 0, KEY_QUERY_VALUE, cle.Adresse());
  if (erreur != ERROR_SUCCESS) return DeErreurRegistre(erreur);
  // A value longer than the first guess is read again at the size the
  // first read gave, in the same state of the registry.
  std::vector<BYTE> donnees(512);
  DWORD type = REG_NONE;
  for (int essai = 0;; ++essai) {
    DWORD taille = static_cast<DWORD>(donnees.size());
    erreur = RegQueryValueExA(cle.Cle(), nullptr, nullptr, &type, donnees.data(), &taille);
    if (erreur == ERROR_SUCCESS) {
      donnees.resize(taille);
      break;
    }
    if (erreur != ERROR_MORE_DATA || essai == 4) return DeErreurRegistre(erreur);
    donnees.resize(static_cast<size_t>(taille) + 1);
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return REGDB_E_CLASSNOTREG;
  while (!donnees.empty() && donnees.back() == 0) donnees.pop_back();
  std::string texte(donnees.begin(), donnees.end());
  // An embedded NUL would make the loader see another path than this one.
  if (texte.empty() || texte[0] != '/' || texte.find('\0') != std::string::npos) {
    return REGDB_E_CLASSNOTREG;
  }
  *chemin = std::move(texte);
  return S_OK;
}

LONG WINAPI CorpsLecture(LPVOID contexte) {
  Lecture* lecture = static_cast<Lecture*>(contexte);
  try {
    lecture->resultat = Lire(*lecture->clsid, lecture->chemin);
  } catch (const std::bad_alloc&) {
    lecture->resultat = E_OUTOFMEMORY;
  }
  return ERROR_SUCCESS;
}

}  // namespace

HRESULT CheminServeur(const CLSID& clsid, std::string* chemin) {
  // One batch: the key and its value read in one transaction, where two
  // calls would take two (a lock, the checks of the file's state, a
  // release each).
  Lecture lecture{&clsid, chemin};
  LONG erreur = ExecuterLotRegistre(LOT_REGISTRE_LECTURE, CorpsLecture, &lecture);
  if (erreur != ERROR_SUCCESS) return DeErreurRegistre(erreur);
  return lecture.resultat;
}

}  // namespace plateforme::com
