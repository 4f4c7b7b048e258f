/*
 * Picks processors for threads from the calling thread's affinity mask, read afresh at each
 * choice. Choosing changes no count: the counts that MoinsOccupe compares move only through
 * Compter.
 */
#include "noyau/placement.h"

#include "noyau/reglages.h"

namespace plateforme::noyau {

Placements& Placements::Instance() {
  static Placements* const placements = new Placements;
  return *placements;
}

bool Placements::Permis(cpu_set_t* permis) const {
  if (!ReglagesProcessus().placement) return false;
  CPU_ZERO(permis);
  return sched_getaffinity(0, sizeof *permis, permis) == 0 && CPU_COUNT(permis) >= 2;
}

int Placements::Commun() {
  cpu_set_t permis;
  if (!Permis(&permis)) return -1;
  // A remembered processor outside the caller's mask is replaced by the one the caller is running
  // on.
  if (commun_ < 0 || !CPU_ISSET(commun_, &permis)) {
    const int courant = sched_getcpu();
    if (courant < 0 || courant >= CPU_SETSIZE || !CPU_ISSET(courant, &permis)) return -1;
    commun_ = courant;
  }
  return commun_;
}

int Placements::MoinsOccupe() {
  cpu_set_t permis;
  if (!Permis(&permis)) return -1;
  int choix = -1;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    // Strictly less, so a tie goes to the lowest number: counts 1, 0, 0 give processor 1.
    if (CPU_ISSET(i, &permis) && (choix < 0 || comptes_[i] < comptes_[choix])) choix = i;
  }
  return choix;
}

void Placements::Compter(int processeur, int difference) {
  if (processeur >= 0) comptes_[processeur] += difference;
}

}  // namespace plateforme::noyau
