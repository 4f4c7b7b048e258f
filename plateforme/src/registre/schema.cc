#include "registre/schema.h"

#include <cstddef>
#include <iterator>

namespace plateforme::registre {
namespace {

// Each entry is released: files of its version exist. Add, never edit.
constexpr const char* kEtapes[] = {
    // 0 -> 1: the keys (id 1, with no parent and no name, is
    // HKEY_CLASSES_ROOT) and their values.
    "CREATE TABLE cles(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
    " nom TEXT NOT NULL COLLATE NOCASE);"
    "CREATE UNIQUE INDEX cles_par_nom ON cles(parent, nom);"
    "CREATE TABLE valeurs(cle INTEGER NOT NULL, nom TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, donnees BLOB NOT NULL, PRIMARY KEY(cle, nom)) WITHOUT ROWID;"
    "INSERT INTO cles(id, parent, nom) VALUES(1, NULL, '');",
};
static_assert(std::size(kEtapes) == kVersionSchema, "one step per version");

// The columns of the schema table that say what an object is; rowid and
// rootpage say where it lies in the file, which differs from copy to copy.
constexpr const char* kObjets =
    "SELECT type, name, tbl_name, sql FROM sqlite_master"
    " WHERE NOT (type = 'table' AND name = 'sqlite_stat1') ORDER BY type, name";

}  // namespace

const std::vector<std::string>& EtapesSchema() {
  static const std::vector<std::string> etapes(std::begin(kEtapes), std::end(kEtapes));
  return etapes;
}

std::string TexteMontee(const std::vector<std::string>& etapes, int64_t depuis) {
  std::string texte;
  for (size_t i = static_cast<size_t>(depuis); i < etapes.size(); ++i) {
    texte += etapes[i];
    if (!texte.empty() && texte.back() != ';') texte += ';';
  }
  texte += "PRAGMA application_id = " + std::to_string(kIdApplication) + ";";
  texte += "PRAGMA user_version = " + std::to_string(etapes.size()) + ";";
  return texte;
}

int EmpreinteSchema(sqlite3* db, std::string* empreinte) {
  empreinte->clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, kObjets, -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int i = 0; i < 4; ++i) {
      // Each field with its length, so that no text can pass for two; a
      // NULL (the SQL of an index a constraint makes) as "-".
      const unsigned char* texte = sqlite3_column_text(stmt, i);
      if (texte == nullptr) {
        *empreinte += "-,";
        continue;
      }
      const int taille = sqlite3_column_bytes(stmt, i);
      *empreinte += std::to_string(taille) + ':';
      empreinte->append(reinterpret_cast<const char*>(texte), static_cast<size_t>(taille));
      *empreinte += ',';
    }
    *empreinte += '\n';
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int EmpreinteAttendue(const std::vector<std::string>& etapes, int64_t version,
                      std::string* empreinte) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    const std::vector<std::string> faites(etapes.begin(),
                                          etapes.begin() + static_cast<ptrdiff_t>(version));
    rc = sqlite3_exec(db, TexteMontee(faites, 0).c_str(), nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) rc = EmpreinteSchema(db, empreinte);
  sqlite3_close_v2(db);
  return rc;
}

}  // namespace plateforme::registre
