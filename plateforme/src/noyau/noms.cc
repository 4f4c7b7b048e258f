#include "noyau/noms.h"

#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"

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

HANDLE CreerPoignee(LPCSTR nom, TypeObjet type,
                    const std::function<Objet*(const std::string&)>& fabrique) {
  Objet* objet;
  if (nom == nullptr || *nom == '\0') {
    objet = fabrique(std::string());
    SetLastError(ERROR_SUCCESS);
  } else {
    std::string texte(nom);
    if (texte.size() > MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    bool existant = false;
    objet = EspaceNoms::Instance().Ouvrir(
        texte, type, [&] { return fabrique(texte); }, &existant);
    if (objet == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to the other type
      return nullptr;
    }
    SetLastError(existant ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  }
  HANDLE poignee = TablePoignees::Instance().Inserer(objet);
  if (poignee == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return poignee;
}

}  // namespace plateforme::noyau
