// The waits on one or several threads and events, through the arbiter.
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
// have passed. Returns WAIT_OBJECT_0 + i (for wait-all, WAIT_OBJECT_0) or
// WAIT_TIMEOUT.
// REQUIRES: 1 <= nombre <= MAXIMUM_WAIT_OBJECTS, distinct live threads and
// events.
DWORD AttendreObjets(Objet* const* objets, DWORD nombre, Condition condition, DWORD delai);

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_ATTENTE_H_
