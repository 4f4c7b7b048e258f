/*
 * Turns a requested module name into candidate spellings, and supplies the path forms and the
 * case-blind comparison to match them with; no state is kept, and a filesystem error yields a
 * fallback value.
 */
#include "modules/noms_module.h"

#include <filesystem>

namespace plateforme::modules {

namespace {

char Minuscule(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EgauxSansCasse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Minuscule(a[i]) != Minuscule(b[i])) return false;
  }
  return true;
}

std::string_view NomFichier(std::string_view chemin) {
  size_t barre = chemin.rfind('/');
  // The view points into `chemin`, which must outlive it; a path ending in '/' gives an empty one.
  return barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
}

std::string CheminAbsolu(const std::string& chemin) {
  if (chemin.empty() || chemin[0] == '/') return chemin;
  std::error_code ec;
  auto absolu = std::filesystem::absolute(chemin, ec);
  return ec ? chemin : absolu.lexically_normal().string();
}

std::string CheminExecutable() {
  std::error_code ec;
  auto chemin = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : chemin.string();
}

std::vector<std::string> NomsCandidats(std::string_view nom) {
  std::string entier(nom);
  if (!entier.empty() && entier.back() == '.') {
    entier.pop_back();
    return {entier};
  }
  // Only the last component is searched: "/v1.2/foo" has no extension and gives "/v1.2/foo.dll",
  // then "/v1.2/foo.so".
  std::string_view fichier = NomFichier(nom);
  size_t point = fichier.rfind('.');
  if (point == std::string_view::npos) return {entier + ".dll", entier + ".so"};
  if (EgauxSansCasse(fichier.substr(point), ".dll")) {
    // Drops four characters, whatever their case: "Foo.DLL" gives "Foo.DLL", then "Foo.so".
    return {entier, entier.substr(0, entier.size() - 4) + ".so"};
  }
  return {entier};
}

}  // namespace plateforme::modules
