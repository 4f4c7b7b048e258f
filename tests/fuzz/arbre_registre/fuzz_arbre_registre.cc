// Fuzzes the registry's check of its own tree: each input is a set of key
// rows (a parent among the keys, the root, a missing key or none; a name,
// empty ones included) written straight into a registry file, as a damaged
// or crafted file would hold them, and maybe the root given a parent. A
// model says whether the rows form one tree under the root. Then a fresh
// store on the file is walked through the Reg* calls: a sound tree must be
// walked whole, each key once; a damaged one must give ERROR_BADDB to every
// call and keep every byte of the file. The walk is iterative and bounded,
// so a registry that failed to notice a cycle fails the check, not the
// fuzzer's stack.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/Entree.h"
#include "fuzz/support/Repertoire.h"
#include "fuzz/support/Verifier.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"

namespace {

constexpr int64_t kBase = 2;       // HKCR\Base, made through the calls
constexpr int64_t kPremier = 100;  // the id of the first crafted row
constexpr int64_t kAbsent = 999;   // a parent no row has

const char* const kNoms[] = {"a", "B", "c", "", "A"};

std::string Octets(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Ligne {
  int64_t id;
  bool sans_parent;
  int64_t parent;
  std::string nom;
};

// Whether `lignes` are one tree: the root (id 1, no parent) and every other
// row reached from it by names that are not empty.
bool Arbre(const std::vector<Ligne>& lignes) {
  std::multimap<int64_t, const Ligne*> enfants;
  bool racine = false;
  for (const Ligne& l : lignes) {
    if (l.id == 1) {
      racine = l.sans_parent;
    } else if (!l.sans_parent) {
      enfants.emplace(l.parent, &l);
    }
  }
  if (!racine) return false;
  std::set<int64_t> atteintes = {1};
  std::vector<int64_t> a_voir = {1};
  while (!a_voir.empty()) {
    int64_t id = a_voir.back();
    a_voir.pop_back();
    auto [debut, fin] = enfants.equal_range(id);
    for (auto it = debut; it != fin; ++it) {
      const Ligne& l = *it->second;
      if (l.id == 1 || l.nom.empty() || !atteintes.insert(l.id).second) continue;
      a_voir.push_back(l.id);
    }
  }
  return atteintes.size() == lignes.size();
}

// Walks the whole tree through the calls, iteratively; returns the first
// failure, or ERROR_SUCCESS with *cles the number of keys met (the root
// included). Gives up past `plafond` keys.
LONG Parcourir(size_t plafond, size_t* cles) {
  std::vector<std::string> a_voir = {""};
  *cles = 0;
  while (!a_voir.empty()) {
    std::string chemin = a_voir.back();
    a_voir.pop_back();
    VERIFIER(++*cles <= plafond);
    HKEY cle = HKEY_CLASSES_ROOT;
    if (!chemin.empty()) {
      if (LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, chemin.c_str(), 0, KEY_READ, &cle)) {
        return code;
      }
    }
    for (DWORD i = 0;; ++i) {
      char nom[256];
      DWORD taille = sizeof nom;
      LONG code = RegEnumKeyExA(cle, i, nom, &taille, nullptr, nullptr, nullptr, nullptr);
      if (code == ERROR_NO_MORE_ITEMS) break;
      if (code != ERROR_SUCCESS) {
        RegCloseKey(cle);
        return code;
      }
      VERIFIER(taille > 0);
      a_voir.push_back(chemin.empty() ? nom : chemin + "\\" + nom);
    }
    RegCloseKey(cle);
  }
  return ERROR_SUCCESS;
}

// Runs `sql` with `id`, `parent` (NULL when `sans_parent`) and `nom` bound to
// ?1, ?2 and ?3 (as far as it has parameters); a row a unique index
// refuses is no fault.
void Ecrire(sqlite3* db, const char* sql, int64_t id, bool sans_parent, int64_t parent,
            const std::string& nom) {
  sqlite3_stmt* stmt = nullptr;
  VERIFIER(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK);
  sqlite3_bind_int64(stmt, 1, id);
  if (sans_parent) {
    sqlite3_bind_null(stmt, 2);
  } else {
    sqlite3_bind_int64(stmt, 2, parent);
  }
  if (sqlite3_bind_parameter_count(stmt) >= 3) {
    sqlite3_bind_text(stmt, 3, nom.data(), static_cast<int>(nom.size()), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(stmt);
  VERIFIER(rc == SQLITE_DONE || (rc & 0xFF) == SQLITE_CONSTRAINT);
  sqlite3_finalize(stmt);
}

}  // namespace

CIBLE_FUZZ(const uint8_t* donnees, size_t taille) {
  fuzz::Entree e(donnees, taille);
  const std::string fichier = fuzz::RepertoireDuProcessus("fuzz-arbre") + "/registre.sqlite";
  std::error_code ec;
  std::filesystem::remove(fichier, ec);
  std::filesystem::remove(fichier + "-journal", ec);
  {
    plateforme::MagasinInstalle installe(plateforme::CreerMagasinSqlite(fichier));
    HKEY cle;
    VERIFIER(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Base", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &cle, nullptr) == ERROR_SUCCESS);
    RegCloseKey(cle);
  }
  // The rows, written as another program would write them.
  sqlite3* db = nullptr;
  VERIFIER(sqlite3_open(fichier.c_str(), &db) == SQLITE_OK);
  const uint32_t n = e.Nombre(41);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t parent = e.Nombre(n + 4);
    std::string nom = kNoms[e.Nombre(std::size(kNoms))];
    int64_t id_parent = parent == 0   ? 1
                        : parent == 1 ? kBase
                        : parent == 2 ? kAbsent
                                      : kPremier + (parent - 4);
    Ecrire(db, "INSERT OR IGNORE INTO cles(id, parent, nom) VALUES(?1, ?2, ?3)", kPremier + i,
           parent == 3, id_parent, nom);
  }
  if (uint32_t racine = e.Nombre(n + 3); racine != 0) {
    int64_t parent = racine == 1 ? 1 : racine == 2 ? kBase : kPremier + (racine - 3);
    Ecrire(db, "UPDATE OR IGNORE cles SET parent = ?2 WHERE id = ?1", 1, false, parent, "");
  }
  std::vector<Ligne> lignes;
  sqlite3_stmt* stmt = nullptr;
  VERIFIER(sqlite3_prepare_v2(db, "SELECT id, parent IS NULL, parent, nom FROM cles", -1, &stmt,
                              nullptr) == SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const char* nom = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    lignes.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int(stmt, 1) != 0,
                      sqlite3_column_int64(stmt, 2), nom ? nom : ""});
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  const bool sain = Arbre(lignes);
  const std::string avant = Octets(fichier);
  plateforme::MagasinInstalle installe(plateforme::CreerMagasinSqlite(fichier));
  size_t cles = 0;
  LONG code = Parcourir(lignes.size() + 1, &cles);
  if (sain) {
    VERIFIER(code == ERROR_SUCCESS);
    VERIFIER(cles == lignes.size());
  } else {
    VERIFIER(code == ERROR_BADDB);
    HKEY cle;
    VERIFIER(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Base\\Neuve", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &cle, nullptr) == ERROR_BADDB);
    VERIFIER(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Base", 0, KEY_READ, &cle) == ERROR_BADDB);
    VERIFIER(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Base") == ERROR_BADDB);
    VERIFIER(Octets(fichier) == avant);
  }
  return 0;
}
