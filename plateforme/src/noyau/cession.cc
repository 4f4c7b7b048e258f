#include "noyau/cession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <sched.h>
#include <time.h>

#include "noyau/reglages.h"
#include "plateforme/noyau.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plateforme::noyau {

namespace detail {
constinit thread_local EtatCession etat_cession __attribute__((tls_model("initial-exec")));
}  // namespace detail

namespace {

// Whether the policy is on, read as the library is loaded: the end of a
// window, once in 32 calls, then reads a plain flag, not a guarded static.
const bool politique_active = ReglagesProcessus().cession;

// 0 until measured.
std::atomic<uint64_t> duree_poll_minimal{0};
std::atomic<uint64_t> duree_cession_seule{0};

// The clock and the yield of the running system, and the costs measured
// on it (politique_cession.h).
struct EnvironnementSysteme {
  uint64_t Instant() { return noyau::Instant(); }
  void Ceder() { sched_yield(); }
  void Dormir(uint32_t microsecondes) {
    timespec duree{0, static_cast<long>(microsecondes) * 1000};
    // A signal ends it early, which only makes this Sleep(0) shorter.
    nanosleep(&duree, nullptr);
  }
  uint64_t PollMinimal() { return DureePollMinimal(); }
  uint64_t CessionSeule() { return duree_cession_seule.load(std::memory_order_relaxed); }
};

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
        ++detail::etat_cession.appels;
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
    EnvironnementSysteme systeme;
    duree_cession_seule.store(MesurerCessionSeule(systeme), std::memory_order_relaxed);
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

bool detail::FinFenetre(uint32_t appels) {
  EnvironnementSysteme systeme;
  return !politique_active || noyau::FinFenetre(etat_cession, appels, systeme);
}

void Ceder() {
  if (!politique_active) [[unlikely]] {
    sched_yield();
    // The next call ends a window, and yields again.
    detail::etat_cession.appels = kAppelsParFenetre - 1;
    return;
  }
  EnvironnementSysteme systeme;
  noyau::Ceder(detail::etat_cession, systeme);
}

}  // namespace plateforme::noyau
