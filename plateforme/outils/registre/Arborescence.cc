#include "Arborescence.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"

namespace registre {
namespace {

// An open key, closed when the object ends.
class Cle {
 public:
  Cle() = default;
  ~Cle() {
    if (cle_) RegCloseKey(cle_);
  }
  Cle(const Cle&) = delete;
  Cle& operator=(const Cle&) = delete;

  LONG Ouvrir(HKEY parent, const std::string& chemin, REGSAM acces) {
    Fermer();
    return RegOpenKeyExA(parent, chemin.c_str(), 0, acces, &cle_);
  }
  LONG Creer(const std::string& chemin) {
    Fermer();
    return RegCreateKeyExA(HKEY_CLASSES_ROOT, chemin.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &cle_, nullptr);
  }
  void Fermer() {
    if (cle_) RegCloseKey(cle_);
    cle_ = nullptr;
  }
  HKEY get() const { return cle_; }

 private:
  HKEY cle_ = nullptr;
};

std::string Affichee(const std::string& chemin) {
  return chemin.empty() ? std::string(kRacine) : std::string(kRacine) + "\\" + chemin;
}

// The deepest a key may lie (plateforme/registre.h): a walk that goes
// deeper is walking a damaged registry, and stops there.
constexpr size_t kProfondeurMax = 512;

// What a code means for the registry file, for the codes whose cause the
// number alone hides; empty for the others.
std::string Cause(LONG code) {
  switch (code) {
    case ERROR_BADDB:
      return "registre endommagé, ou fichier qui n'est pas un registre";
    case ERROR_BUSY:
      return "registre occupé : un autre processus le tient";
    case ERROR_DISK_FULL:
      return std::string("ERROR_DISK_FULL : ") + std::strerror(ENOSPC);
    case ERROR_TOO_MANY_OPEN_FILES:
      return std::strerror(EMFILE);
    case ERROR_ACCESS_DENIED:
      return "accès refusé";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::strerror(ENOMEM);
    default:
      return "";
  }
}

// The registry's file is named too: a code alone does not tell a missing
// key from a registry that cannot be read, nor which registry was used.
std::string Registre(LONG code) {
  std::string cause = Cause(code);
  return "(code " + std::to_string(code) + (cause.empty() ? "" : " : " + cause) +
         " ; registre : " + plateforme::CheminRegistre() + ")";
}

LONG Echec(LONG code, const std::string& quoi, const std::string& chemin, std::string* erreur) {
  *erreur = quoi + " " + Affichee(chemin) + " " + Registre(code);
  return code;
}

// A subkey that the walk must not follow: a name that would open the key
// itself, or a level deeper than any key may lie. Only a damaged file
// gives one (the store checks its tree too); the walk ends there.
LONG Endommage(const std::string& chemin, std::string* erreur) {
  return Echec(ERROR_BADDB, "arborescence impossible sous", chemin, erreur);
}

LONG ExporterCle(HKEY cle, const std::string& chemin, size_t profondeur, std::ostream& sortie,
                 std::string* erreur) {
  if (chemin.find_first_of("\r\n") != std::string::npos) {
    *erreur = "le nom de clé " + Affichee(chemin) + " contient une fin de ligne";
    return ERROR_INVALID_PARAMETER;
  }
  sortie << '[' << Affichee(chemin) << "]\n";
  for (DWORD i = 0;; ++i) {
    // Sizes are asked first, so that any value fits.
    // On the heap: this frame recurses once per level of the tree.
    std::string tampon(16384, '\0');
    char* nom = tampon.data();
    DWORD taille_nom = static_cast<DWORD>(tampon.size()), taille = 0, type = 0;
    LONG code = RegEnumValueA(cle, i, nom, &taille_nom, nullptr, &type, nullptr, &taille);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS)
      return Echec(code, "lecture impossible des valeurs de", chemin, erreur);
    std::string donnees(taille, '\0');
    taille_nom = static_cast<DWORD>(tampon.size());
    code = RegEnumValueA(cle, i, nom, &taille_nom, nullptr, &type,
                         reinterpret_cast<BYTE*>(donnees.data()), &taille);
    if (code != ERROR_SUCCESS)
      return Echec(code, "lecture impossible des valeurs de", chemin, erreur);
    donnees.resize(taille);
    std::string ligne;
    if (!FormaterValeur(std::string(nom, taille_nom), type, donnees, &ligne, erreur)) {
      *erreur += " (clé " + Affichee(chemin) + ")";
      return ERROR_INVALID_PARAMETER;
    }
    sortie << ligne << '\n';
  }
  sortie << '\n';
  for (DWORD i = 0;; ++i) {
    char nom[256];
    DWORD taille = sizeof nom;
    LONG code = RegEnumKeyExA(cle, i, nom, &taille, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS)
      return Echec(code, "lecture impossible des sous-clés de", chemin, erreur);
    if (taille == 0 || profondeur + 1 > kProfondeurMax) return Endommage(chemin, erreur);
    std::string sous_chemin = chemin.empty() ? nom : chemin + "\\" + nom;
    Cle enfant;
    if ((code = enfant.Ouvrir(cle, nom, KEY_READ)) != ERROR_SUCCESS) {
      return Echec(code, "ouverture impossible de", sous_chemin, erreur);
    }
    if ((code = ExporterCle(enfant.get(), sous_chemin, profondeur + 1, sortie, erreur)) !=
        ERROR_SUCCESS) {
      return code;
    }
  }
  return ERROR_SUCCESS;
}

LONG Supprimer(HKEY parent, const std::string& nom, const std::string& chemin, size_t profondeur,
               std::string* erreur) {
  Cle cle;
  if (LONG code = cle.Ouvrir(parent, nom, KEY_ALL_ACCESS)) {
    return Echec(code, "ouverture impossible de", chemin, erreur);
  }
  while (true) {
    char enfant[256];
    DWORD taille = sizeof enfant;
    LONG code = RegEnumKeyExA(cle.get(), 0, enfant, &taille, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS)
      return Echec(code, "lecture impossible des sous-clés de", chemin, erreur);
    if (taille == 0 || profondeur + 1 > kProfondeurMax) return Endommage(chemin, erreur);
    if ((code = Supprimer(cle.get(), enfant, chemin + "\\" + enfant, profondeur + 1, erreur)))
      return code;
  }
  cle.Fermer();
  if (LONG code = RegDeleteKeyA(parent, nom.c_str())) {
    return Echec(code, "suppression impossible de", chemin, erreur);
  }
  return ERROR_SUCCESS;
}

// `chemin` spelt as the registry keeps it (names match without case).
std::string CheminExact(const std::string& chemin) {
  std::string exact, reste = chemin;
  Cle parent;
  HKEY courante = HKEY_CLASSES_ROOT;
  while (!reste.empty()) {
    size_t barre = reste.find('\\');
    std::string composant = reste.substr(0, barre);
    reste = barre == std::string::npos ? "" : reste.substr(barre + 1);
    for (DWORD i = 0;; ++i) {
      char nom[256];
      DWORD taille = sizeof nom;
      if (RegEnumKeyExA(courante, i, nom, &taille, nullptr, nullptr, nullptr, nullptr)) break;
      if (strcasecmp(nom, composant.c_str()) == 0) {
        composant = nom;
        break;
      }
    }
    exact += (exact.empty() ? "" : "\\") + composant;
    if (parent.Ouvrir(HKEY_CLASSES_ROOT, exact, KEY_READ)) return chemin;
    courante = parent.get();
  }
  return exact;
}

}  // namespace

LONG Exporter(const std::string& chemin, std::ostream& sortie, std::string* erreur) {
  Cle cle;
  if (LONG code = cle.Ouvrir(HKEY_CLASSES_ROOT, chemin, KEY_READ)) {
    return Echec(code,
                 code == ERROR_FILE_NOT_FOUND ? "clé introuvable :" : "ouverture impossible de",
                 chemin, erreur);
  }
  sortie << "REGEDIT4\n\n";
  size_t profondeur = chemin.empty() ? 0 : std::count(chemin.begin(), chemin.end(), '\\') + 1;
  LONG code = ExporterCle(cle.get(), CheminExact(chemin), profondeur, sortie, erreur);
  sortie.flush();
  if (code == ERROR_SUCCESS && !sortie) {
    *erreur = "écriture impossible sur la sortie standard";
    return ERROR_WRITE_FAULT;
  }
  return code;
}

LONG SupprimerArborescence(const std::string& chemin, std::string* erreur) {
  if (chemin.empty()) {
    *erreur = std::string(kRacine) + " ne peut être supprimée";
    return ERROR_ACCESS_DENIED;
  }
  return Supprimer(HKEY_CLASSES_ROOT, chemin, chemin,
                   std::count(chemin.begin(), chemin.end(), '\\') + 1, erreur);
}

namespace {

LONG AppliquerUnAUn(const std::vector<Changement>& changements, std::string* erreur) {
  Cle cle;
  for (const Changement& c : changements) {
    std::string ligne = "ligne " + std::to_string(c.ligne) + " : ";
    LONG code = ERROR_SUCCESS;
    switch (c.genre) {
      case Changement::Genre::kCle:
        if ((code = cle.Creer(c.cle)))
          return Echec(code, ligne + "création impossible de", c.cle, erreur);
        break;
      case Changement::Genre::kSuppressionCle:
        cle.Fermer();
        code = SupprimerArborescence(c.cle, erreur);
        if (code == ERROR_FILE_NOT_FOUND) code = ERROR_SUCCESS;
        if (code) {
          *erreur = ligne + *erreur;
          return code;
        }
        break;
      case Changement::Genre::kValeur:
        code = RegSetValueExA(cle.get(), c.nom.c_str(), 0, c.type,
                              reinterpret_cast<const BYTE*>(c.donnees.data()),
                              static_cast<DWORD>(c.donnees.size()));
        if (code)
          return Echec(code, ligne + "écriture impossible de la valeur \"" + c.nom + "\" de", c.cle,
                       erreur);
        break;
      case Changement::Genre::kSuppressionValeur:
        code = RegDeleteValueA(cle.get(), c.nom.c_str());
        if (code && code != ERROR_FILE_NOT_FOUND) {
          return Echec(code, ligne + "suppression impossible de la valeur \"" + c.nom + "\" de",
                       c.cle, erreur);
        }
        break;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG Appliquer(const std::vector<Changement>& changements, std::string* erreur) {
  // One store for every call: the one of the file as it is now, even once
  // the batch has made the file (which would otherwise make the next calls
  // open it afresh, beside the batch's open transaction).
  std::shared_ptr<plateforme::MagasinRegistre> magasin = plateforme::MagasinCourant();
  plateforme::MagasinInstalle installe(magasin);
  erreur->clear();
  LONG code = magasin->EnUneFois([&] { return AppliquerUnAUn(changements, erreur); });
  if (code != ERROR_SUCCESS && erreur->empty()) {
    // The batch itself failed, to begin or to commit: nothing was written.
    *erreur = "rien n'a été écrit " + Registre(code);
  } else if (code != ERROR_SUCCESS) {
    *erreur += " ; rien n'a été écrit";
  }
  return code;
}

}  // namespace registre
