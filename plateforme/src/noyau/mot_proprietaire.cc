#include "noyau/mot_proprietaire.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "noyau/processeurs.h"
#include "noyau/reglages.h"

#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
#include <sys/rseq.h>
#endif

#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
// The sequence's abort handler carries this signature (mot_proprietaire.h).
static_assert(RSEQ_SIG == 0x53053053);
#endif

namespace plateforme::noyau {

namespace detail {
std::ptrdiff_t decalage_rseq = 0;
std::atomic<bool> sequences_permises{false};
}  // namespace detail

namespace {

#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
// The area that the C library registered for the calling thread, when it
// did: glibc gives its size as 0 when it registered none, and the area's
// cpu_id says -1 or -2 when registration did not happen or failed.
bool AireEnregistree() {
  if (__rseq_size < 20) return false;  // up to and including rseq_cs and flags
  uint32_t processeur;
  asm volatile("movl %%fs:4(%1), %0" : "=r"(processeur) : "r"(__rseq_offset));
  return processeur < 0x7ffffff0u;
}

// Registers the process for the barrier that ends restartable sequences.
bool EnregistrerBarriere() {
  return EnregistrerMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED_RSEQ,
                               MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED_RSEQ);
}
#endif

// Every running thread of the process leaves the restartable sequence it
// may be in, and passes a full barrier. The process registered for it (a
// child of fork registers again, should the system not carry the
// registration over), so it cannot fail; if it did all the same, two
// threads could own one mutex, and the process stops rather than go on.
void TerminerSequences() {
#if defined(PLATEFORME_SEQUENCE_RESTARTABLE) && defined(__NR_membarrier)
  if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED_RSEQ, 0, 0) == 0) return;
  if (EnregistrerBarriere() &&
      syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED_RSEQ, 0, 0) == 0) {
    return;
  }
  static const char kMessage[] = "plateforme: membarrier(2) failed; mutexes are unsafe\n";
  ssize_t ignore = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignore;
  std::abort();
#endif
}

}  // namespace

void PreparerSequences() {
  static std::once_flag une_fois;
  std::call_once(une_fois, [] {
#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
    if (ReglagesProcessus().sequence && AireEnregistree() && EnregistrerBarriere()) {
      pthread_atfork(nullptr, nullptr, [] { EnregistrerBarriere(); });
      detail::decalage_rseq = __rseq_offset;
      detail::sequences_permises.store(true, std::memory_order_release);
    }
#endif
  });
}

MotProprietaire::MotProprietaire(uint32_t initial) : mot_(initial), domicile_(kSansDomicile) {
  PreparerSequences();
  if (!detail::sequences_permises.load(std::memory_order_acquire)) return;
  const int processeur = ProcesseurCommun();
  if (processeur >= 0)
    domicile_.store(static_cast<uint32_t>(processeur), std::memory_order_relaxed);
}

bool MotProprietaire::PrendreAilleurs(uint32_t valeur, uint32_t* vu) {
  uint32_t domicile = domicile_.load(std::memory_order_seq_cst);
  if (domicile != kSansDomicile) {
    // A thread still in a sequence may have read the home before the mark:
    // the barrier makes it start over, and see the mark, or have stored.
    if (domicile != kEnPartance) {
      domicile_.compare_exchange_strong(domicile, kEnPartance, std::memory_order_seq_cst);
    }
    TerminerSequences();
    domicile_.store(kSansDomicile, std::memory_order_seq_cst);
  }
  uint32_t libre = 0;
  if (mot_.compare_exchange_strong(libre, valeur, std::memory_order_acquire,
                                   std::memory_order_relaxed)) {
    return true;
  }
  *vu = libre;
  return false;
}

}  // namespace plateforme::noyau
