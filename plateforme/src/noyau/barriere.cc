#include "noyau/barriere.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace plateforme::noyau {

namespace detail {
std::atomic<bool> barriere_asymetrique{false};
}  // namespace detail

namespace {

// Registers the process for the expedited private barrier; false when the
// system lacks it (an old kernel, a sandbox that filters the call, a
// sanitizer or an emulator that does not know it).
bool EnregistrerMembarrier() {
#ifdef __NR_membarrier
  long commandes = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (commandes < 0 || (commandes & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace

void PreparerBarrieres() {
  static std::once_flag une_fois;
  std::call_once(une_fois, [] {
    detail::barriere_asymetrique.store(EnregistrerMembarrier(), std::memory_order_relaxed);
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
