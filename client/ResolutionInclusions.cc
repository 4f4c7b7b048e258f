#include "client/ResolutionInclusions.h"

#include "client/OuvertureSansLien.h"

namespace {

// As the system's own path lookup: a longer chain is a loop.
constexpr int kLiensMax = 40;

// The components of chemin, pushed in reverse order so that the next one
// is at the back.
void Empiler(std::string_view chemin, std::vector<std::string>* pile) {
  std::vector<std::string_view> composants;
  size_t debut = 0;
  while (debut <= chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    composants.push_back(chemin.substr(debut, fin - debut));
    debut = fin + 1;
  }
  for (auto it = composants.rbegin(); it != composants.rend(); ++it) pile->emplace_back(*it);
}

std::string Joindre(std::string_view repertoire, std::string_view nom) {
  std::string chemin(repertoire);
  if (!chemin.empty()) chemin.push_back('/');
  chemin.append(nom);
  return chemin;
}

}  // namespace

bool NormaliserRelatif(std::string_view chemin, std::string* normalise) {
  if (!chemin.empty() && chemin[0] == '/') return false;
  std::vector<std::string_view> composants;
  size_t debut = 0;
  while (debut <= chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    const std::string_view composant = chemin.substr(debut, fin - debut);
    debut = fin + 1;
    if (composant.empty() || composant == ".") continue;
    if (composant == "..") {
      if (composants.empty()) return false;
      composants.pop_back();
    } else {
      composants.push_back(composant);
    }
  }
  normalise->clear();
  for (std::string_view composant : composants) {
    if (!normalise->empty()) normalise->push_back('/');
    normalise->append(composant);
  }
  return true;
}

ResolutionInclusions::ResolutionInclusions(const ArbreSource& arbre,
                                           std::vector<std::string> repertoires,
                                           std::string racine_reelle)
    : arbre_(arbre),
      repertoires_(repertoires.empty() ? std::vector<std::string>{""} : std::move(repertoires)),
      racine_reelle_(std::move(racine_reelle)) {}

int64_t ResolutionInclusions::Suivre(std::string_view chemin) const {
  // The path reached so far (a directory of the tree, without links), and
  // the components still to follow.
  std::string courant;
  std::vector<std::string> reste;
  Empiler(chemin, &reste);
  int liens = 0;
  while (!reste.empty()) {
    const std::string composant = std::move(reste.back());
    reste.pop_back();
    if (composant.empty() || composant == ".") continue;
    if (composant == "..") {
      if (courant.empty()) return -1;  // out of the tree
      courant.assign(RepertoireDe(courant));
      continue;
    }
    std::string suivant = Joindre(courant, composant);
    const ArbreSource::Noeud* noeud = arbre_.Trouver(suivant);
    if (noeud == nullptr) return -1;
    switch (noeud->genre) {
      case ArbreSource::Genre::kRepertoire:
        courant = std::move(suivant);
        break;
      case ArbreSource::Genre::kFichier:
        return reste.empty() ? noeud->fichier : -1;
      case ArbreSource::Genre::kLien: {
        if (++liens > kLiensMax) return -1;
        std::string_view cible = noeud->cible;
        if (!cible.empty() && cible[0] == '/') {
          // Into the tree only by its own path without links.
          if (racine_reelle_.empty()) {
            return -1;
          } else if (racine_reelle_ == "/") {
            cible.remove_prefix(1);
          } else if (cible.substr(0, racine_reelle_.size()) == racine_reelle_ &&
                     (cible.size() == racine_reelle_.size() ||
                      cible[racine_reelle_.size()] == '/')) {
            cible.remove_prefix(racine_reelle_.size());
          } else {
            return -1;
          }
          courant.clear();
        }
        // The link's own directory stays where the target starts.
        Empiler(cible, &reste);
        break;
      }
    }
  }
  return -1;  // a directory
}

int64_t ResolutionInclusions::Resoudre(const std::string& inclant,
                                       const Inclusion& inclusion) const {
  size_t premier = 0;
  if (inclusion.suivante) {
    // The -I directory the including file lies in: the deepest that holds
    // it. The search goes on after it; from a file in none of them, it
    // searches them all, as #include would.
    const std::string_view dossier = RepertoireDe(inclant);
    size_t profondeur = 0;
    bool trouve = false;
    for (size_t i = 0; i < repertoires_.size(); ++i) {
      const std::string& r = repertoires_[i];
      const bool contient = r.empty() || dossier == r ||
                            (dossier.size() > r.size() && dossier.substr(0, r.size()) == r &&
                             dossier[r.size()] == '/');
      if (contient && (!trouve || r.size() + 1 > profondeur)) {
        trouve = true;
        profondeur = r.size() + 1;
        premier = i + 1;
      }
    }
  } else if (!inclusion.chevrons) {
    const int64_t voisin = Suivre(Joindre(RepertoireDe(inclant), inclusion.nom));
    if (voisin >= 0) return voisin;
  }
  for (size_t i = premier; i < repertoires_.size(); ++i) {
    const int64_t trouve = Suivre(Joindre(repertoires_[i], inclusion.nom));
    if (trouve >= 0) return trouve;
  }
  return -1;
}
