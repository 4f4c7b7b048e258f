#include "registre/schema.h"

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

}  // namespace plateforme::registre
