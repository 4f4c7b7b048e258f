#include "Arborescence.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "Noms.h"
#include "plateforme/cle_ouverte.h"
#include "plateforme/langue.h"
#include "plateforme/registre.h"

namespace registre {
namespace {

using plateforme::CleOuverte;

std::string Affichee(const std::string& chemin) {
  return chemin.empty() ? std::string(kRacine) : std::string(kRacine) + "\\" + chemin;
}

// The deepest a key may lie: a walk that goes deeper is walking a damaged
// registry, and stops there.
using plateforme::kProfondeurMax;

// What a code means for the registry file, for the codes whose cause the
// number alone hides; empty for the others.
std::string Cause(LONG code) {
  switch (code) {
    case ERROR_BADDB:
      return _("damaged registry, or a file that is not a registry");
    case ERROR_BUSY:
      return _("registry busy: another process holds it");
    case ERROR_UNKNOWN_REVISION:
      return _("registry written by a newer version of the platform");
    case ERROR_DISK_FULL:
      return plateforme::Former(_("ERROR_DISK_FULL: %s"), {std::strerror(ENOSPC)});
    case ERROR_TOO_MANY_OPEN_FILES:
      return std::strerror(EMFILE);
    case ERROR_ACCESS_DENIED:
      return _("access denied");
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
  const std::string cause = Cause(code), numero = std::to_string(code);
  const std::string fichier = plateforme::CheminRegistre();
  // The message says "no such key" already: its number adds nothing.
  if (code == ERROR_FILE_NOT_FOUND) return plateforme::Former(_("(registry: %s)"), {fichier});
  if (cause.empty()) return plateforme::Former(_("(code %s; registry: %s)"), {numero, fichier});
  // TRANSLATORS: a system error code, what it means, and the registry file.
  return plateforme::Former(_("(code %s: %s; registry: %s)"), {numero, cause, fichier});
}

// modele names the key (its first %s) and takes the note on the registry
// (its second %s).
LONG Echec(LONG code, const char* modele, const std::string& chemin, std::string* erreur) {
  *erreur = plateforme::Former(modele, {Affichee(chemin), Registre(code)});
  return code;
}

// A subkey that the walk must not follow: a name that would open the key
// itself, or a level deeper than any key may lie. Only a damaged file
// gives one (the store checks its tree too); the walk ends there.
LONG Endommage(const std::string& chemin, std::string* erreur) {
  return Echec(ERROR_BADDB, _("damaged tree below %s %s"), chemin, erreur);
}

// Runs `corps` as one batch of kind `lot` of the registry
// (ExecuterLotRegistre). An exception that leaves `corps` undoes the batch
// and goes on from here, past the C entry.
template <typename Corps>
LONG EnUnLot(DWORD lot, Corps&& corps) {
  struct Contexte {
    Corps& corps;
    std::exception_ptr exception;
  } contexte{corps, nullptr};
  const LONG code = ExecuterLotRegistre(
      lot,
      [](LPVOID donnees) -> LONG {
        auto* c = static_cast<Contexte*>(donnees);
        try {
          return c->corps();
        } catch (...) {
          c->exception = std::current_exception();
          return ERROR_NOT_ENOUGH_MEMORY;
        }
      },
      &contexte);
  if (contexte.exception) std::rethrow_exception(contexte.exception);
  return code;
}

LONG ExporterCle(HKEY cle, const std::string& chemin, size_t profondeur, std::ostream& sortie,
                 std::string* erreur) {
  if (chemin.find_first_of("\r\n") != std::string::npos) {
    *erreur = plateforme::Former(_("the key name %s holds a line break"), {Affichee(chemin)});
    return ERROR_INVALID_PARAMETER;
  }
  sortie << '[' << Affichee(chemin) << "]\n";
  for (DWORD i = 0;; ++i) {
    // Sizes are asked first, so that any value fits; the longest name
    // with its NUL. On the heap: this frame recurses once per level.
    std::string tampon(plateforme::kLongueurMaxNomValeur + 1, '\0');
    char* nom = tampon.data();
    DWORD taille_nom = static_cast<DWORD>(tampon.size()), taille = 0, type = 0;
    LONG code = RegEnumValueA(cle, i, nom, &taille_nom, nullptr, &type, nullptr, &taille);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS)
      return Echec(code, _("cannot read the values of %s %s"), chemin, erreur);
    std::string donnees(taille, '\0');
    taille_nom = static_cast<DWORD>(tampon.size());
    code = RegEnumValueA(cle, i, nom, &taille_nom, nullptr, &type,
                         reinterpret_cast<BYTE*>(donnees.data()), &taille);
    if (code != ERROR_SUCCESS)
      return Echec(code, _("cannot read the values of %s %s"), chemin, erreur);
    donnees.resize(taille);
    std::string ligne;
    if (!FormaterValeur(std::string(nom, taille_nom), type, donnees, &ligne, erreur)) {
      *erreur = plateforme::Former(_("%s (key %s)"), {*erreur, Affichee(chemin)});
      return ERROR_INVALID_PARAMETER;
    }
    sortie << ligne << '\n';
  }
  sortie << '\n';
  for (DWORD i = 0;; ++i) {
    char nom[plateforme::kLongueurMaxNomCle + 1];
    DWORD taille = sizeof nom;
    LONG code = RegEnumKeyExA(cle, i, nom, &taille, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS)
      return Echec(code, _("cannot read the subkeys of %s %s"), chemin, erreur);
    if (taille == 0 || profondeur + 1 > kProfondeurMax) return Endommage(chemin, erreur);
    std::string sous_chemin = chemin.empty() ? nom : chemin + "\\" + nom;
    CleOuverte enfant;
    if ((code = RegOpenKeyExA(cle, nom, 0, KEY_READ, enfant.Adresse())) != ERROR_SUCCESS) {
      return Echec(code, _("cannot open %s %s"), sous_chemin, erreur);
    }
    if ((code = ExporterCle(enfant.Cle(), sous_chemin, profondeur + 1, sortie, erreur)) !=
        ERROR_SUCCESS) {
      return code;
    }
  }
  return ERROR_SUCCESS;
}

// `chemin` spelt as the registry keeps it (names match without case).
std::string CheminExact(const std::string& chemin) {
  std::string exact, reste = chemin;
  CleOuverte parent;
  HKEY courante = HKEY_CLASSES_ROOT;
  while (!reste.empty()) {
    size_t barre = reste.find('\\');
    std::string composant = reste.substr(0, barre);
    reste = barre == std::string::npos ? "" : reste.substr(barre + 1);
    for (DWORD i = 0;; ++i) {
      char nom[plateforme::kLongueurMaxNomCle + 1];
      DWORD taille = sizeof nom;
      if (RegEnumKeyExA(courante, i, nom, &taille, nullptr, nullptr, nullptr, nullptr)) break;
      if (EgauxSansCasseAscii(nom, composant)) {
        composant = nom;
        break;
      }
    }
    exact += (exact.empty() ? "" : "\\") + composant;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, exact.c_str(), 0, KEY_READ, parent.Adresse()))
      return chemin;
    courante = parent.Cle();
  }
  return exact;
}

}  // namespace

LONG Exporter(const std::string& chemin, std::ostream& sortie, std::string* erreur) {
  erreur->clear();
  // One read of the registry: keys another process deletes or adds
  // meanwhile are all in the export or none of them.
  LONG code = EnUnLot(LOT_REGISTRE_LECTURE, [&]() -> LONG {
    CleOuverte cle;
    if (LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, chemin.c_str(), 0, KEY_READ, cle.Adresse())) {
      return Echec(code,
                   code == ERROR_FILE_NOT_FOUND ? _("no such key: %s %s") : _("cannot open %s %s"),
                   chemin, erreur);
    }
    sortie << "REGEDIT4\n\n";
    size_t profondeur = chemin.empty() ? 0 : std::count(chemin.begin(), chemin.end(), '\\') + 1;
    return ExporterCle(cle.Cle(), CheminExact(chemin), profondeur, sortie, erreur);
  });
  // The batch itself failed to begin: the registry was never read.
  if (code != ERROR_SUCCESS && erreur->empty())
    return Echec(code, _("cannot open %s %s"), chemin, erreur);
  sortie.flush();
  if (code == ERROR_SUCCESS && !sortie) {
    *erreur = _("cannot write to standard output");
    return ERROR_WRITE_FAULT;
  }
  return code;
}

LONG SupprimerArborescence(const std::string& chemin, std::string* erreur) {
  if (chemin.empty()) {
    *erreur = _("HKEY_CLASSES_ROOT cannot be deleted");
    return ERROR_ACCESS_DENIED;
  }
  const LONG code = SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, chemin.c_str());
  if (code == ERROR_FILE_NOT_FOUND) return Echec(code, _("no such key: %s %s"), chemin, erreur);
  if (code != ERROR_SUCCESS) return Echec(code, _("cannot delete %s %s"), chemin, erreur);
  return ERROR_SUCCESS;
}

namespace {

// *erreur, the failure of the change c, preceded by the line it was read at.
LONG ALaLigne(const Changement& c, LONG code, std::string* erreur) {
  *erreur = FauteALaLigne(static_cast<size_t>(c.ligne), *erreur);
  return code;
}

// modele names the value, its key and the note on the registry, in order.
LONG EchecValeur(LONG code, const char* modele, const Changement& c, std::string* erreur) {
  *erreur = plateforme::Former(modele, {c.nom, Affichee(c.cle), Registre(code)});
  return code;
}

LONG AppliquerUnAUn(const std::vector<Changement>& changements, std::string* erreur) {
  CleOuverte cle;
  for (const Changement& c : changements) {
    LONG code = ERROR_SUCCESS;
    switch (c.genre) {
      case Changement::Genre::kCle:
        if ((code = RegCreateKeyExA(HKEY_CLASSES_ROOT, c.cle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, cle.Adresse(), nullptr)))
          return ALaLigne(c, Echec(code, _("cannot create %s %s"), c.cle, erreur), erreur);
        break;
      case Changement::Genre::kSuppressionCle:
        cle.Fermer();
        code = SupprimerArborescence(c.cle, erreur);
        if (code == ERROR_FILE_NOT_FOUND) {
          code = ERROR_SUCCESS;
          erreur->clear();
        }
        if (code) return ALaLigne(c, code, erreur);
        break;
      case Changement::Genre::kValeur:
        code = RegSetValueExA(cle.Cle(), c.nom.c_str(), 0, c.type,
                              reinterpret_cast<const BYTE*>(c.donnees.data()),
                              static_cast<DWORD>(c.donnees.size()));
        if (code)
          return ALaLigne(
              c, EchecValeur(code, _("cannot write the value \"%s\" of %s %s"), c, erreur), erreur);
        break;
      case Changement::Genre::kSuppressionValeur:
        code = RegDeleteValueA(cle.Cle(), c.nom.c_str());
        if (code && code != ERROR_FILE_NOT_FOUND) {
          return ALaLigne(
              c, EchecValeur(code, _("cannot delete the value \"%s\" of %s %s"), c, erreur),
              erreur);
        }
        break;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG Appliquer(const std::vector<Changement>& changements, std::string* erreur) {
  erreur->clear();
  LONG code = EnUnLot(LOT_REGISTRE_ECRITURE, [&] { return AppliquerUnAUn(changements, erreur); });
  if (code != ERROR_SUCCESS && erreur->empty()) {
    // The batch itself failed, to begin or to commit: nothing was written.
    *erreur = plateforme::Former(_("nothing was written %s"), {Registre(code)});
  } else if (code != ERROR_SUCCESS) {
    *erreur = plateforme::Former(_("%s; nothing was written"), {*erreur});
  }
  return code;
}

}  // namespace registre
