// The general wait on one or several kernel objects, through the arbiter.
#ifndef PLATEFORME_NOYAU_ATTENTE_H_
#define PLATEFORME_NOYAU_ATTENTE_H_

#include "noyau/objet.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

// Waits until one of the `nombre` objects (tous false: the lowest-indexed
// signalled one is taken) or all of them together (tous true: nothing is
// taken until all can be) are signalled, or `delai` ms have passed.
// Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i (for wait-all, the lowest
// abandoned index) or WAIT_TIMEOUT.
// REQUIRES: 1 <= nombre <= MAXIMUM_WAIT_OBJECTS, distinct live objects.
DWORD AttendreObjets(Objet* const* objets, DWORD nombre, bool tous, DWORD delai);

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_ATTENTE_H_
