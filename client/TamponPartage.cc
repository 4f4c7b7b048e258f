#include "client/TamponPartage.h"

#include "bibliothèques/src/Verrou.h"

void TamponPartage::Ajouter(const std::string& texte) {
  Verrou verrou(&mutex);
  contenu.Ajouter(texte);
  taille.store(contenu.Taille(), std::memory_order_relaxed);
}

std::string TamponPartage::Emporter() {
  Verrou verrou(&mutex);
  // Most drains find nothing.
  if (contenu.Vide()) return std::string();
  // A copy, so that contenu keeps its storage for the appends to come.
  std::string copie(contenu.Vue());
  contenu.Effacer();
  taille.store(0, std::memory_order_relaxed);
  return copie;
}
