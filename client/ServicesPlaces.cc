#include "client/ServicesPlaces.h"

#include <sched.h>

#include <vector>

HANDLE ServicesPlaces::CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) {
  if (nombre_ == kFilsMax) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Depart& depart = departs_[nombre_++];
  depart = {routine, parametre, processeur_};
  return base_.CreerSuspendu(Placer, &depart);
}

DWORD WINAPI ServicesPlaces::Placer(LPVOID parametre) {
  const Depart& depart = *static_cast<const Depart*>(parametre);
  cpu_set_t actuel;
  CPU_ZERO(&actuel);
  // Placed by the layer: on one processor, where the process may use more.
  if (depart.processeur >= 0 && sched_getaffinity(0, sizeof actuel, &actuel) == 0 &&
      CPU_COUNT(&actuel) == 1 && !CPU_ISSET(depart.processeur, &actuel)) {
    cpu_set_t voulu;
    CPU_ZERO(&voulu);
    CPU_SET(depart.processeur, &voulu);
    // Refused (a sandbox, the processor taken away): it runs where it is.
    sched_setaffinity(0, sizeof voulu, &voulu);
  }
  return depart.routine(depart.parametre);
}

std::vector<int> ServicesPlaces::ProcesseursPermis() {
  std::vector<int> processeurs;
  cpu_set_t permis;
  CPU_ZERO(&permis);
  if (sched_getaffinity(0, sizeof permis, &permis) != 0) return processeurs;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &permis)) processeurs.push_back(i);
  }
  return processeurs;
}
