// The general wait on one or several kernel objects, through the arbiter.
#ifndef PLATEFORME_NOYAU_ATTENTE_H_
#define PLATEFORME_NOYAU_ATTENTE_H_

#include "noyau/objet.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

// What a wait on several objects waits for.
enum class Condition {
  kUnSeul,  // one of them: the lowest-indexed signalled one is taken
  kTous,    // all of them together: nothing is taken until all can be
};

// Waits until `condition` holds for the `nombre` objects, or `delai` ms
// have passed.
// Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i (for wait-all, the lowest
// abandoned index) or WAIT_TIMEOUT.
// REQUIRES: 1 <= nombre <= MAXIMUM_WAIT_OBJECTS, distinct live objects.
DWORD AttendreObjets(Objet* const* objets, DWORD nombre, Condition condition, DWORD delai);

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_ATTENTE_H_
