/*
 * Cuts a subkey argument into key names and folds names to lower case by ASCII arithmetic, so the
 * locale plays no part.
 */
#include "registre/noms.h"

namespace plateforme::registre {

LONG DecouperChemin(const char* sous_cle, CheminCle* chemin) {
  chemin->clear();
  if (sous_cle == nullptr || *sous_cle == '\0') return ERROR_SUCCESS;
  std::string_view reste(sous_cle);
  if (reste.front() == '\\') return ERROR_BAD_PATHNAME;
  // Only one is dropped: "A\" gives A, while "A\\" still leaves an empty last component and fails
  // below, with A already in *chemin.
  if (reste.back() == '\\') reste.remove_suffix(1);
  while (true) {
    size_t fin = reste.find('\\');
    std::string_view composant = reste.substr(0, fin);
    if (composant.empty()) return ERROR_BAD_PATHNAME;
    if (composant.size() > kLongueurMaxNomCle) return ERROR_INVALID_PARAMETER;
    chemin->emplace_back(composant);
    if (fin == std::string_view::npos) break;
    reste.remove_prefix(fin + 1);
  }
  return ERROR_SUCCESS;
}

std::string Minuscules(std::string_view nom) {
  std::string resultat(nom);
  for (char& c : resultat) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return resultat;
}

}  // namespace plateforme::registre
