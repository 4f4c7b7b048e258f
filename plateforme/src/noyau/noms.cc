#include "noyau/noms.h"

namespace plateforme::noyau {

EspaceNoms& EspaceNoms::Instance() {
  static EspaceNoms* const noms = new EspaceNoms;
  return *noms;
}

Objet* EspaceNoms::Ouvrir(const std::string& nom, TypeObjet type,
                          const std::function<Objet*()>& fabrique, bool* existant) {
  std::lock_guard<std::mutex> verrou(verrou_);
  auto it = objets_.find(nom);
  // An object still in the map is not yet freed even if its counts reached
  // zero: it waits for this lock in Retirer before going.
  if (it != objets_.end() && it->second->type() != type) return nullptr;
  if (it != objets_.end() && it->second->EssayerOuvrirPoignee()) {
    it->second->Ref();  // cannot be the first: the other handles hold some
    *existant = true;
    return it->second;
  }
  // Either no such name, or its object is being destroyed and will find
  // the name taken over when it tries to remove it.
  Objet* objet = fabrique();
  objets_[nom] = objet;
  *existant = false;
  return objet;
}

void EspaceNoms::Retirer(const std::string& nom, const Objet* objet) {
  std::lock_guard<std::mutex> verrou(verrou_);
  auto it = objets_.find(nom);
  if (it != objets_.end() && it->second == objet) objets_.erase(it);
}

}  // namespace plateforme::noyau
