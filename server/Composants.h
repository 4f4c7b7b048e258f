// The components this server offers, one row each, in one table: the class
// identifier DllGetClassObject serves, the factory it makes, and the texts
// DllRegisterServer writes (and DllUnregisterServer removes) for it. The
// exports walk the rows in the table's order; a new component is one more row.
//
// Constant from before the program runs; any number of threads may read it.
#ifndef SERVER_COMPOSANTS_H_
#define SERVER_COMPOSANTS_H_

#include <span>

#include "bibliothèques/src/FabriqueBase.h"

struct DescriptionComposant {
  const CLSID* clsid;
  // A new factory of the component's class, whose one reference the caller
  // owns; NULL when it cannot be allocated.
  FabriqueBase* (*allouerFabrique)();
  // The registration texts, in Windows-1252 bytes: the friendly name, the
  // version-independent ProgID, the ProgID.
  const char* nomConvivial;
  const char* progIdIndependant;
  const char* progId;
  // The ThreadingModel passed to EnregistrerServeur; NULL for none.
  const char* modeleThreads;
};

// The rows, the keyword validator's first.
std::span<const DescriptionComposant> Composants();

#endif  // SERVER_COMPOSANTS_H_
