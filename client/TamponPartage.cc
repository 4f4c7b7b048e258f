#include "client/TamponPartage.h"

#include "Verrou.h"

void TamponPartage::Ajouter(const std::string& texte) {
  Verrou verrou(&mutex);
  contenu.append(texte);
}

std::string TamponPartage::Vider() {
  Verrou verrou(&mutex);
  // A copy, so that contenu keeps its storage for the appends to come.
  std::string copie(contenu);
  contenu.clear();
  return copie;
}
