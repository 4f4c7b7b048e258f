#include "noyau/barriere.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "noyau/reglages.h"

namespace plateforme::noyau {

namespace detail {
std::atomic<bool> barriere_asymetrique{false};
}  // namespace detail

bool EnregistrerMembarrier(int commande, int enregistrement) {
#ifdef __NR_membarrier
  if (!ReglagesProcessus().membarrier) return false;
  long commandes = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (commandes < 0 || (commandes & commande) == 0) return false;
  return syscall(__NR_membarrier, enregistrement, 0, 0) == 0;
#else
  (void)commande;
  (void)enregistrement;
  return false;
#endif
}

void PreparerBarrieres() {
  static std::once_flag une_fois;
  std::call_once(une_fois, [] {
    detail::barriere_asymetrique.store(
        ReglagesProcessus().barriere &&
            EnregistrerMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED,
                                  MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED),
        std::memory_order_relaxed);
  });
}

void BarriereSommeil() {
  if (detail::barriere_asymetrique.load(std::memory_order_relaxed)) {
#ifdef __NR_membarrier
    // Registered, so it cannot fail: every thread of the process that is
    // running has passed a full barrier when it returns, and one that is
    // not running passed one when it was switched out.
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
  }
  BarriereComplete();
}

}  // namespace plateforme::noyau
