// The open key handles of the process.
#ifndef PLATEFORME_SRC_REGISTRE_POIGNEES_H_
#define PLATEFORME_SRC_REGISTRE_POIGNEES_H_

#include <memory>

#include "registre/magasin.h"

namespace plateforme::registre {

// What a handle stands for: a key of one store, with the access it was
// opened for and its depth below HKEY_CLASSES_ROOT (0 for the root). The
// handle keeps its store alive.
struct Poignee {
  std::shared_ptr<MagasinRegistre> magasin;
  IdCle cle = kIdRacine;
  REGSAM acces = 0;
  size_t profondeur = 0;
};

// Gives a new handle for `poignee`. Handle values are never given twice, so
// a closed handle stays invalid.
HKEY AjouterPoignee(Poignee poignee);

// Fills *poignee for `cle`: HKEY_CLASSES_ROOT stands for the root of the
// current store with every access. Returns false for an unknown or closed
// handle.
bool TrouverPoignee(HKEY cle, Poignee* poignee);

// Forgets `cle`. Returns false for an unknown or closed handle; closing
// HKEY_CLASSES_ROOT succeeds and leaves it usable.
bool RetirerPoignee(HKEY cle);

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_POIGNEES_H_
