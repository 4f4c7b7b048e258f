#include "noyau/cession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <sched.h>

#include "plateforme/noyau.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plateforme::noyau {

namespace {

constinit thread_local uint64_t debut_fenetre __attribute__((tls_model("initial-exec"))) = 0;
// Empty windows in a row, and how many of them (a power of two) the next
// yield waits for.
constinit thread_local uint32_t fenetres_vides __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local uint32_t retenue __attribute__((tls_model("initial-exec"))) = 0;
// With the 32 calls of a window, 4096 calls: no rarer than kAppelsParCession.
constexpr uint32_t kRetenueMax = 7;
static_assert(kAppelsParFenetre << kRetenueMax == kAppelsParCession);

// 0 until measured.
std::atomic<uint64_t> duree_poll_minimal{0};
std::atomic<uint64_t> duree_cession_seule{0};

// The cost of a yield that hands the processor to nobody: the best of a
// few, since one that found another thread ready takes far longer.
uint64_t MesurerCessionSeule() {
  uint64_t meilleur = UINT64_MAX;
  for (int i = 0; i < 16; ++i) {
    const uint64_t debut = Instant();
    sched_yield();
    meilleur = std::min(meilleur, Instant() - debut);
  }
  return std::max<uint64_t>(meilleur, 1);
}

// The cheapest poll a caller can make, measured as the best of a few
// short batches so that a preemption during one does not count.
uint64_t MesurerPollMinimal() {
  // Sleep(0) must leave the caller's last error as it was.
  const DWORD erreur = GetLastError();
  constexpr int kLots = 8;
  constexpr int kToursParLot = 64;
  uint64_t meilleur = UINT64_MAX;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  if (mutex != nullptr) {
    for (int lot = 0; lot < kLots; ++lot) {
      const uint64_t debut = Instant();
      for (int i = 0; i < kToursParLot; ++i) {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
        // What Sleep(0) itself costs on its way to this policy.
        ++detail::appels_sommeil;
        std::atomic_signal_fence(std::memory_order_seq_cst);
      }
      meilleur = std::min(meilleur, (Instant() - debut) / kToursParLot);
    }
    CloseHandle(mutex);
  }
  SetLastError(erreur);
  // Never 0, which means not yet measured, nor so small that any window
  // would count as busy.
  return std::max<uint64_t>(meilleur == UINT64_MAX ? 1 : meilleur, 1);
}

}  // namespace

namespace detail {
constinit thread_local uint32_t appels_sommeil __attribute__((tls_model("initial-exec"))) = 0;
}  // namespace detail

uint64_t Instant() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void PreparerCession() {
  if (duree_poll_minimal.load(std::memory_order_acquire) != 0) return;
  static std::once_flag une_fois;
  std::call_once(une_fois, [] {
    duree_cession_seule.store(MesurerCessionSeule(), std::memory_order_relaxed);
    duree_poll_minimal.store(MesurerPollMinimal(), std::memory_order_release);
  });
}

uint64_t DureePollMinimal() {
  uint64_t duree = duree_poll_minimal.load(std::memory_order_acquire);
  if (duree == 0) {
    PreparerCession();
    duree = duree_poll_minimal.load(std::memory_order_acquire);
  }
  return duree;
}

bool detail::FinFenetre(uint32_t n) {
  if (n >= kAppelsParCession) return true;
  const uint64_t maintenant = Instant();
  const uint64_t ecart = maintenant - debut_fenetre;
  debut_fenetre = maintenant;
  // The thread's first window started at 0: far too long, never empty.
  if (ecart >= kAppelsParFenetre * kFacteurPollVide * DureePollMinimal()) {
    fenetres_vides = 0;
    return false;
  }
  return ++fenetres_vides >= (uint32_t{1} << retenue);
}

void Ceder() {
  const uint64_t avant = Instant();
  sched_yield();
  const uint64_t apres = Instant();
  // A yield that took hardly longer than one that finds nobody ready gave
  // the processor to nobody: a thread alone with its polls then waits for
  // twice as many empty windows before the next, up to the floor of once
  // in kAppelsParCession calls, instead of paying a system call every few
  // calls for nothing. One that let another thread run starts afresh.
  if (apres - avant > 2 * duree_cession_seule.load(std::memory_order_relaxed)) {
    retenue = 0;
  } else if (retenue < kRetenueMax) {
    ++retenue;
  }
  detail::appels_sommeil = 0;
  fenetres_vides = 0;
  debut_fenetre = apres;
}

}  // namespace plateforme::noyau
