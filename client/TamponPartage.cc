#include "client/TamponPartage.h"

#include "bibliothèques/src/Verrou.h"

void TamponPartage::Ajouter(const std::string& texte) {
  // Nothing to append (the processing thread's pass that found no text):
  // contenu stays as it is, and the pass stays an empty poll, which the
  // layer's Sleep(0) lets sleep when it lasts (plateforme/noyau.h).
  if (texte.empty()) return;
  Verrou verrou(&mutex);
  contenu.Ajouter(texte);
  taille.store(contenu.Taille(), std::memory_order_relaxed);
}

std::string TamponPartage::Emporter() {
  // Most drains find nothing, as their length tells without the mutex: an
  // append in progress is taken by the next drain, and the last one before
  // the filler's flag is seen, since the flag is read with acquire order.
  if (Taille() == 0) return std::string();
  Verrou verrou(&mutex);
  // A copy, so that contenu keeps its storage for the appends to come.
  std::string copie(contenu.Vue());
  contenu.Effacer();
  taille.store(0, std::memory_order_relaxed);
  return copie;
}
