// Fuzzes the registry calls: each input is a program of create, open, set,
// query, enumerate, delete and close calls on a handful of handles, run
// against a plain in-memory model of keys and values that says what every
// call must return and what the tree must hold afterwards. Most inputs run
// on the in-memory store; one in four runs on a fresh SQLite file, whose
// content is then read back through a second, independent store on the same
// file (what another process would see).
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/Entree.h"
#include "fuzz/support/Repertoire.h"
#include "fuzz/support/Verifier.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"

namespace {

std::string Bas(std::string nom) {
  for (char& c : nom) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return nom;
}

// The model: a tree of keys; maps keyed by the lowered name enumerate in the
// registry's order (ASCII case ignored, bytes unsigned).
struct Cle {
  std::string nom;
  Cle* parent = nullptr;
  bool supprimee = false;
  std::map<std::string, std::unique_ptr<Cle>> enfants;
  std::map<std::string, plateforme::ValeurRegistre> valeurs;
};

struct Poignee {
  HKEY hkey;
  Cle* cle;
  REGSAM acces;
  bool fermee = false;
};

// Keys deleted from the tree stay here while handles may still name them.
struct Modele {
  Cle racine;
  std::vector<std::unique_ptr<Cle>> supprimees;
  std::vector<Poignee> poignees;  // [0] is HKEY_CLASSES_ROOT
};

const char* const kNomsCles[] = {"a",
                                 "A",
                                 "b",
                                 "CLSID",
                                 "clsid",
                                 "x_y",
                                 "Cl\xe9",
                                 "CL\xe9",
                                 "InprocServer32",
                                 "inprocserver32",
                                 "{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}"};
const char* const kNomsValeurs[] = {"",  "ThreadingModel", "threadingmodel", "a\\b", "x",
                                    "X", "\xe9t\xe9"};
const REGSAM kAcces[] = {KEY_ALL_ACCESS, KEY_READ, KEY_WRITE, KEY_SET_VALUE, KEY_QUERY_VALUE, 0};
const DWORD kTypes[] = {REG_SZ, REG_BINARY, REG_DWORD, REG_NONE, REG_MULTI_SZ, 0xDEADBEEF};

std::string NomCle(fuzz::Entree& e) {
  uint32_t choix = e.Nombre(16);
  if (choix < std::size(kNomsCles)) return kNomsCles[choix];
  if (choix == 11) return std::string(255, 'k');
  if (choix == 12) return std::string(256, 'k');
  if (choix == 13) return "";
  std::string nom = e.Octets(1 + e.Nombre(6));
  for (char& c : nom) {
    if (c == '\0') c = '0';
  }
  return nom;
}

// A subkey argument of one to three names, sometimes with a stray backslash.
std::string Chemin(fuzz::Entree& e) {
  std::string chemin = NomCle(e);
  // Appended in two steps: g++ 12 at -O3 takes "literal" + a temporary string
  // for an overlapping copy (-Wrestrict).
  for (uint32_t n = e.Nombre(3); n > 0; --n) {
    chemin += '\\';
    chemin += NomCle(e);
  }
  switch (e.Nombre(8)) {
    case 0:
      return chemin + "\\";
    case 1:
      return "\\" + chemin;
    case 2:
      return chemin + "\\\\" + NomCle(e);
    default:
      return chemin;
  }
}

// What the splitting of a subkey argument gives: its names, or the error.
LONG Decouper(const std::string& chemin, std::vector<std::string>* noms) {
  noms->clear();
  if (chemin.empty()) return ERROR_SUCCESS;
  if (chemin.front() == '\\') return ERROR_BAD_PATHNAME;
  std::string reste = chemin.back() == '\\' ? chemin.substr(0, chemin.size() - 1) : chemin;
  size_t debut = 0;
  while (true) {
    size_t fin = reste.find('\\', debut);
    std::string nom = reste.substr(debut, fin == std::string::npos ? fin : fin - debut);
    if (nom.empty()) return ERROR_BAD_PATHNAME;
    if (nom.size() > 255) return ERROR_INVALID_PARAMETER;
    noms->push_back(nom);
    if (fin == std::string::npos) return ERROR_SUCCESS;
    debut = fin + 1;
  }
}

// Walks `noms` from `depuis` in the model, creating what is missing when
// `creer`. Returns the registry's code; *cle is the key reached.
LONG Parcourir(Cle* depuis, const std::vector<std::string>& noms, bool creer, Cle** cle,
               bool* creee) {
  if (depuis->supprimee) return ERROR_KEY_DELETED;
  if (creee) *creee = false;
  Cle* ici = depuis;
  for (const std::string& nom : noms) {
    auto it = ici->enfants.find(Bas(nom));
    if (it == ici->enfants.end()) {
      if (!creer) return ERROR_FILE_NOT_FOUND;
      auto nouvelle = std::make_unique<Cle>();
      nouvelle->nom = nom;
      nouvelle->parent = ici;
      it = ici->enfants.emplace(Bas(nom), std::move(nouvelle)).first;
      if (creee) *creee = true;
    } else if (creee) {
      *creee = false;
    }
    ici = it->second.get();
  }
  *cle = ici;
  return ERROR_SUCCESS;
}

// Checks the handle and its rights as every call does first.
LONG Acceder(const Poignee& p, REGSAM droits) {
  if (p.fermee) return ERROR_INVALID_HANDLE;
  if ((p.acces & droits) != droits) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The subkeys of `cle` read through the calls must be the model's, in order.
void ComparerCles(HKEY hkey, const Cle& cle) {
  DWORD i = 0;
  char nom[256];
  for (const auto& [bas, enfant] : cle.enfants) {
    DWORD taille = sizeof nom;
    VERIFIER(RegEnumKeyExA(hkey, i++, nom, &taille, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_SUCCESS);
    VERIFIER(std::string(nom, taille) == enfant->nom);
  }
  DWORD taille = sizeof nom;
  VERIFIER(RegEnumKeyExA(hkey, i, nom, &taille, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_NO_MORE_ITEMS);
}

// The same for the values, with their types and data.
void ComparerValeurs(HKEY hkey, const Cle& cle) {
  DWORD i = 0;
  static std::vector<char> nom(16384);
  static std::vector<BYTE> donnees(1 << 17);
  for (const auto& [bas, valeur] : cle.valeurs) {
    DWORD taille_nom = static_cast<DWORD>(nom.size());
    DWORD taille_donnees = static_cast<DWORD>(donnees.size());
    DWORD type = 0;
    VERIFIER(RegEnumValueA(hkey, i++, nom.data(), &taille_nom, nullptr, &type, donnees.data(),
                           &taille_donnees) == ERROR_SUCCESS);
    VERIFIER(std::string(nom.data(), taille_nom) == valeur.nom);
    VERIFIER(type == valeur.type);
    VERIFIER(std::string(reinterpret_cast<char*>(donnees.data()), taille_donnees) ==
             valeur.donnees);
  }
  DWORD taille_nom = static_cast<DWORD>(nom.size());
  VERIFIER(RegEnumValueA(hkey, i, nom.data(), &taille_nom, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_NO_MORE_ITEMS);
}

// The whole tree below `cle`, through fresh handles.
void ComparerArbre(HKEY hkey, const Cle& cle) {
  ComparerCles(hkey, cle);
  ComparerValeurs(hkey, cle);
  for (const auto& [bas, enfant] : cle.enfants) {
    HKEY sous = nullptr;
    VERIFIER(RegOpenKeyExA(hkey, enfant->nom.c_str(), 0, KEY_READ, &sous) == ERROR_SUCCESS);
    ComparerArbre(sous, *enfant);
    VERIFIER(RegCloseKey(sous) == ERROR_SUCCESS);
  }
}

// The same, straight from a store (another connection to the same file).
void ComparerMagasin(plateforme::MagasinRegistre& magasin, plateforme::IdCle id, const Cle& cle) {
  DWORD i = 0;
  for (const auto& [bas, enfant] : cle.enfants) {
    std::string nom;
    VERIFIER(magasin.SousCle(id, i++, &nom) == ERROR_SUCCESS);
    VERIFIER(nom == enfant->nom);
    plateforme::IdCle sous;
    VERIFIER(magasin.Ouvrir(id, {nom}, &sous) == ERROR_SUCCESS);
    ComparerMagasin(magasin, sous, *enfant);
  }
  std::string nom;
  VERIFIER(magasin.SousCle(id, i, &nom) == ERROR_NO_MORE_ITEMS);
  i = 0;
  for (const auto& [bas, attendue] : cle.valeurs) {
    plateforme::ValeurRegistre valeur;
    VERIFIER(magasin.ValeurNumero(id, i++, &valeur) == ERROR_SUCCESS);
    VERIFIER(valeur.nom == attendue.nom && valeur.type == attendue.type &&
             valeur.donnees == attendue.donnees);
  }
  plateforme::ValeurRegistre valeur;
  VERIFIER(magasin.ValeurNumero(id, i, &valeur) == ERROR_NO_MORE_ITEMS);
}

class Programme {
 public:
  explicit Programme(fuzz::Entree& e) : e_(e) {
    modele_.poignees.push_back(Poignee{HKEY_CLASSES_ROOT, &modele_.racine, KEY_ALL_ACCESS});
  }
  ~Programme() {
    for (Poignee& p : modele_.poignees) {
      if (!p.fermee) RegCloseKey(p.hkey);
    }
  }
  Programme(const Programme&) = delete;
  Programme& operator=(const Programme&) = delete;

  void Executer(int pas_max) {
    for (int pas = 0; pas < pas_max && !e_.Vide(); ++pas) {
      Poignee& p = modele_.poignees[e_.Nombre(static_cast<uint32_t>(modele_.poignees.size()))];
      switch (e_.Nombre(10)) {
        case 0:
          Creer(p);
          break;
        case 1:
          Ouvrir(p);
          break;
        case 2:
          EcrireValeur(p);
          break;
        case 3:
          LireValeur(p);
          break;
        case 4:
          Enumerer(p, true);
          break;
        case 5:
          Enumerer(p, false);
          break;
        case 6:
          SupprimerCle(p);
          break;
        case 7:
          SupprimerValeur(p);
          break;
        case 8:
          Fermer(p);
          break;
        default:
          // Handles of a closed or deleted key must stay inert, not crash.
          if (p.fermee || p.cle->supprimee) EcrireValeur(p);
          break;
      }
    }
  }

  const Modele& modele() const { return modele_; }

 private:
  // Creer and Ouvrir differ in whether missing keys are made.
  void Atteindre(Poignee& p, bool creer) {
    std::string chemin = Chemin(e_);
    if (e_.Nombre(4) == 0) chemin.clear();
    REGSAM acces = kAcces[e_.Nombre(std::size(kAcces))];
    std::vector<std::string> noms;
    LONG attendu = p.fermee ? ERROR_INVALID_HANDLE : Decouper(chemin, &noms);
    Cle* cle = nullptr;
    bool creee = false;
    if (attendu == ERROR_SUCCESS) attendu = Parcourir(p.cle, noms, creer, &cle, &creee);
    HKEY h = nullptr;
    DWORD disposition = 0;
    LONG code = creer ? RegCreateKeyExA(p.hkey, chemin.c_str(), 0, nullptr, 0, acces, nullptr, &h,
                                        &disposition)
                      : RegOpenKeyExA(p.hkey, chemin.c_str(), 0, acces, &h);
    VERIFIER(code == attendu);
    if (code != ERROR_SUCCESS) {
      VERIFIER(h == nullptr);
      return;
    }
    if (creer) VERIFIER(disposition == (creee ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY));
    // Opening HKEY_CLASSES_ROOT itself gives it back, with every right.
    if (h == HKEY_CLASSES_ROOT) {
      VERIFIER(!creer && cle == &modele_.racine && p.hkey == HKEY_CLASSES_ROOT);
      return;
    }
    modele_.poignees.push_back(Poignee{h, cle, acces});
  }
  void Creer(Poignee& p) { Atteindre(p, true); }
  void Ouvrir(Poignee& p) { Atteindre(p, false); }

  std::string NomValeur() {
    uint32_t choix = e_.Nombre(10);
    if (choix < std::size(kNomsValeurs)) return kNomsValeurs[choix];
    if (choix == 7) return std::string(16384, 'v');
    std::string nom = e_.Octets(e_.Nombre(5));
    for (char& c : nom) {
      if (c == '\0') c = '0';
    }
    return nom;
  }

  void EcrireValeur(Poignee& p) {
    std::string nom = NomValeur();
    bool nul = nom.empty() && e_.Nombre(2) == 0;  // NULL names the default value too
    DWORD type = kTypes[e_.Nombre(std::size(kTypes))];
    std::string donnees = e_.Nombre(32) == 0 ? std::string(70000, 'd') : e_.Octets(e_.Nombre(40));
    LONG attendu = Acceder(p, KEY_SET_VALUE);
    if (attendu == ERROR_SUCCESS && nom.size() > 16383) attendu = ERROR_INVALID_PARAMETER;
    if (attendu == ERROR_SUCCESS && p.cle->supprimee) attendu = ERROR_KEY_DELETED;
    LONG code = RegSetValueExA(p.hkey, nul ? nullptr : nom.c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(donnees.data()),
                               static_cast<DWORD>(donnees.size()));
    VERIFIER(code == attendu);
    if (code != ERROR_SUCCESS) return;
    auto [it, nouvelle] =
        p.cle->valeurs.try_emplace(Bas(nom), plateforme::ValeurRegistre{nom, REG_NONE, {}});
    it->second.type = type;
    it->second.donnees = donnees;
  }

  void LireValeur(Poignee& p) {
    std::string nom = NomValeur();
    LONG attendu = Acceder(p, KEY_QUERY_VALUE);
    if (attendu == ERROR_SUCCESS && nom.size() > 16383) attendu = ERROR_INVALID_PARAMETER;
    if (attendu == ERROR_SUCCESS && p.cle->supprimee) attendu = ERROR_KEY_DELETED;
    const plateforme::ValeurRegistre* valeur = nullptr;
    if (attendu == ERROR_SUCCESS) {
      auto it = p.cle->valeurs.find(Bas(nom));
      if (it == p.cle->valeurs.end()) {
        attendu = ERROR_FILE_NOT_FOUND;
      } else {
        valeur = &it->second;
      }
    }
    // No buffer (size only), a buffer too small by one, or a roomy one.
    uint32_t forme = e_.Nombre(3);
    std::vector<BYTE> tampon(valeur ? valeur->donnees.size() + 1 : 16);
    DWORD taille = forme == 1 && valeur && !valeur->donnees.empty()
                       ? static_cast<DWORD>(valeur->donnees.size() - 1)
                       : static_cast<DWORD>(tampon.size());
    DWORD type = 0xFFFF;
    LONG code = RegQueryValueExA(p.hkey, nom.c_str(), nullptr, &type,
                                 forme == 0 ? nullptr : tampon.data(), &taille);
    if (attendu == ERROR_SUCCESS && forme == 1 && !valeur->donnees.empty()) {
      attendu = ERROR_MORE_DATA;
    }
    VERIFIER(code == attendu);
    if (valeur == nullptr) return;
    VERIFIER(taille == valeur->donnees.size());
    if (code == ERROR_SUCCESS) {
      VERIFIER(type == valeur->type);
      if (forme == 2) VERIFIER(std::memcmp(tampon.data(), valeur->donnees.data(), taille) == 0);
    }
  }

  // Enumerating keys needs KEY_ENUMERATE_SUB_KEYS, values KEY_QUERY_VALUE.
  void Enumerer(Poignee& p, bool cles) {
    LONG attendu = Acceder(p, cles ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE);
    if (attendu == ERROR_SUCCESS && p.cle->supprimee) attendu = ERROR_KEY_DELETED;
    if (attendu == ERROR_SUCCESS) {
      if (!cles) return ComparerValeurs(p.hkey, *p.cle);
      ComparerCles(p.hkey, *p.cle);
      // A name buffer without room for the terminator is refused.
      if (!p.cle->enfants.empty()) {
        char nom[256];
        DWORD taille = static_cast<DWORD>(p.cle->enfants.begin()->second->nom.size());
        VERIFIER(RegEnumKeyExA(p.hkey, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_MORE_DATA);
      }
      return;
    }
    char nom[256];
    DWORD taille = sizeof nom;
    LONG code = cles ? RegEnumKeyExA(p.hkey, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr)
                     : RegEnumValueA(p.hkey, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr);
    VERIFIER(code == attendu);
  }

  void SupprimerCle(Poignee& p) {
    std::string chemin = e_.Nombre(8) == 0 ? "" : Chemin(e_);
    std::vector<std::string> noms;
    LONG attendu = p.fermee ? ERROR_INVALID_HANDLE : Decouper(chemin, &noms);
    Cle* cle = nullptr;
    if (attendu == ERROR_SUCCESS) attendu = Parcourir(p.cle, noms, false, &cle, nullptr);
    if (attendu == ERROR_SUCCESS && (cle == &modele_.racine || !cle->enfants.empty())) {
      attendu = ERROR_ACCESS_DENIED;
    }
    VERIFIER(RegDeleteKeyA(p.hkey, chemin.c_str()) == attendu);
    if (attendu != ERROR_SUCCESS) return;
    auto& freres = cle->parent->enfants;
    auto it = freres.find(Bas(cle->nom));
    it->second->supprimee = true;
    modele_.supprimees.push_back(std::move(it->second));
    freres.erase(it);
  }

  void SupprimerValeur(Poignee& p) {
    std::string nom = NomValeur();
    LONG attendu = Acceder(p, KEY_SET_VALUE);
    if (attendu == ERROR_SUCCESS && nom.size() > 16383) attendu = ERROR_INVALID_PARAMETER;
    if (attendu == ERROR_SUCCESS && p.cle->supprimee) attendu = ERROR_KEY_DELETED;
    if (attendu == ERROR_SUCCESS && p.cle->valeurs.erase(Bas(nom)) == 0) {
      attendu = ERROR_FILE_NOT_FOUND;
    }
    VERIFIER(RegDeleteValueA(p.hkey, nom.c_str()) == attendu);
  }

  void Fermer(Poignee& p) {
    LONG attendu = p.fermee ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    VERIFIER(RegCloseKey(p.hkey) == attendu);
    // HKEY_CLASSES_ROOT survives being closed.
    if (p.hkey != HKEY_CLASSES_ROOT) p.fermee = true;
  }

  fuzz::Entree& e_;
  Modele modele_;
};

}  // namespace

CIBLE_FUZZ(const uint8_t* donnees, size_t taille) {
  fuzz::Entree e(donnees, taille);
  bool sqlite = e.Nombre(4) == 0;
  std::string fichier;
  std::shared_ptr<plateforme::MagasinRegistre> magasin;
  if (sqlite) {
    fichier = fuzz::RepertoireDuProcessus("fuzz-registre") + "/registre.sqlite";
    std::error_code ec;
    std::filesystem::remove(fichier, ec);
    std::filesystem::remove(fichier + "-journal", ec);
    magasin = plateforme::CreerMagasinSqlite(fichier);
  } else {
    magasin = plateforme::CreerMagasinMemoire();
  }
  plateforme::MagasinInstalle installe(magasin);
  Programme programme(e);
  programme.Executer(sqlite ? 40 : 200);
  ComparerArbre(HKEY_CLASSES_ROOT, programme.modele().racine);
  if (sqlite) {
    auto autre = plateforme::CreerMagasinSqlite(fichier);
    ComparerMagasin(*autre, plateforme::kIdRacine, programme.modele().racine);
  }
  return 0;
}
