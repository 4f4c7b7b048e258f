#include "registre/schema.h"

#include <cstddef>
#include <cstring>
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

// One row of the schema table, as kObjets reads it; nullptr for NULL.
struct ObjetSchema {
  const char* type;
  const char* nom;
  const char* table;
  const char* sql;
};

// What the steps up to each version leave in the schema table, in kObjets'
// order: SQLite keeps each CREATE as it was written (sqlite_sequence is
// its own, for AUTOINCREMENT). Add a version's rows with its step.
constexpr ObjetSchema kObjetsVersion1[] = {
    {"index", "cles_par_nom", "cles", "CREATE UNIQUE INDEX cles_par_nom ON cles(parent, nom)"},
    {"table", "cles", "cles",
     "CREATE TABLE cles(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
     " nom TEXT NOT NULL COLLATE NOCASE)"},
    {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
    {"table", "valeurs", "valeurs",
     "CREATE TABLE valeurs(cle INTEGER NOT NULL, nom TEXT NOT NULL COLLATE NOCASE,"
     " type INTEGER NOT NULL, donnees BLOB NOT NULL, PRIMARY KEY(cle, nom)) WITHOUT ROWID"},
};
struct ObjetsVersion {
  const ObjetSchema* debut;
  size_t nombre;
};
constexpr ObjetsVersion kObjetsParVersion[] = {
    {kObjetsVersion1, std::size(kObjetsVersion1)},
};
static_assert(std::size(kObjetsParVersion) == kVersionSchema, "the objects of every version");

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

namespace {

// Appends one field of a row: with its length, so that no text can pass
// for two; a NULL (the SQL of an index a constraint makes) as "-".
void AjouterChamp(const char* texte, size_t taille, std::string* empreinte) {
  if (texte == nullptr) {
    *empreinte += "-,";
    return;
  }
  *empreinte += std::to_string(taille) + ':';
  empreinte->append(texte, taille);
  *empreinte += ',';
}

}  // namespace

int EmpreinteSchema(sqlite3* db, std::string* empreinte) {
  empreinte->clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, kObjets, -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int i = 0; i < 4; ++i) {
      const unsigned char* texte = sqlite3_column_text(stmt, i);
      AjouterChamp(reinterpret_cast<const char*>(texte),
                   texte == nullptr ? 0 : static_cast<size_t>(sqlite3_column_bytes(stmt, i)),
                   empreinte);
    }
    *empreinte += '\n';
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool EmpreinteConnue(int64_t version, std::string* empreinte) {
  if (version < 1 || version > kVersionSchema) return false;
  const ObjetsVersion& objets = kObjetsParVersion[version - 1];
  empreinte->clear();
  for (size_t i = 0; i < objets.nombre; ++i) {
    for (const char* champ :
         {objets.debut[i].type, objets.debut[i].nom, objets.debut[i].table, objets.debut[i].sql}) {
      AjouterChamp(champ, champ == nullptr ? 0 : std::strlen(champ), empreinte);
    }
    *empreinte += '\n';
  }
  return true;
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
