// The decisions of the Sleep(0) policy (cession.h), apart from the clock
// and the yield they work from.
//
// Every decision reads the time and yields through an environment `Env`,
// a seam for the tests: they drive the windows, the back-off and the floor
// with a fake clock and a fake yield, row by row, where the real ones give
// counts that depend on the machine's load. Env provides
//   uint64_t Instant();        the time counter (cession.h)
//   void Ceder();              gives the processor away
//   uint64_t PollMinimal();    the cheapest poll, in Instant() units
//   uint64_t CessionSeule();   a yield that finds nobody ready, likewise
// A template rather than virtual calls: the layer's own environment is
// inlined, so the seam costs the polling threads nothing.
//
// Functions on one thread's state; the state is the caller's, unshared.
#ifndef PLATEFORME_NOYAU_POLITIQUE_CESSION_H_
#define PLATEFORME_NOYAU_POLITIQUE_CESSION_H_

#include <algorithm>
#include <cstdint>

namespace plateforme::noyau {

// A real yield at least once in this many Sleep(0) of one thread. Each
// real yield between the pipeline's threads is a switch that costs some
// microseconds with the caches it cools; 4096 worked items of about 100 ns
// still hand the processor over far more often than the scheduler's slice.
constexpr uint32_t kAppelsParCession = 4096;
// Sleep(0) calls in one window of the timing. Reading the time counter
// costs tens of nanoseconds on some machines (virtual ones above all), as
// much as a worked item: it is read once per window, not once per call.
constexpr uint32_t kAppelsParFenetre = 32;
// A window is empty under this many times the cheapest poll per call. An
// empty poll of a pipeline (a drain that finds nothing: one mutex wait and
// release) costs little more than the cheapest poll; a worked item at its
// quickest (the converter's shortest token: two such pairs and the
// token's own work) about three times as much, and must not count as one.
constexpr uint64_t kFacteurPollVide = 2;
// With the 32 calls of a window, 4096 calls: no rarer than kAppelsParCession.
constexpr uint32_t kRetenueMax = 7;
static_assert(kAppelsParFenetre << kRetenueMax == kAppelsParCession);

// One thread's state.
struct EtatCession {
  // Sleep(0) calls since the last real yield. It starts one short of a
  // window so that a thread's first call ends one: where every call is to
  // yield (cession.cc), so does the first.
  uint32_t appels = kAppelsParFenetre - 1;
  uint64_t debut_fenetre = 0;
  // Empty windows in a row, and how many of them (a power of two) the next
  // yield waits for: 1 << retenue.
  uint32_t fenetres_vides = 0;
  uint32_t retenue = 0;
};

// The end of a window of calls, `appels` being the thread's count: true
// when the thread should yield now. At the floor, or after 1 << retenue
// windows in a row whose calls came at under kFacteurPollVide times the
// cheapest poll each on average.
template <class Env>
bool FinFenetre(EtatCession& etat, uint32_t appels, Env& env) {
  if (appels >= kAppelsParCession) return true;
  const uint64_t maintenant = env.Instant();
  const uint64_t ecart = maintenant - etat.debut_fenetre;
  etat.debut_fenetre = maintenant;
  // The thread's first window started at 0: far too long, never empty.
  if (ecart >= kAppelsParFenetre * kFacteurPollVide * env.PollMinimal()) {
    etat.fenetres_vides = 0;
    return false;
  }
  return ++etat.fenetres_vides >= (uint32_t{1} << etat.retenue);
}

// Yields, and learns from how long that took. A yield that took hardly
// longer than one that finds nobody ready gave the processor to nobody: a
// thread alone with its polls then waits for twice as many empty windows
// before the next, up to the floor of once in kAppelsParCession calls,
// instead of paying a system call every few calls for nothing. One that
// let another thread run starts afresh.
template <class Env>
void Ceder(EtatCession& etat, Env& env) {
  const uint64_t avant = env.Instant();
  env.Ceder();
  const uint64_t apres = env.Instant();
  if (apres - avant > 2 * env.CessionSeule()) {
    etat.retenue = 0;
  } else if (etat.retenue < kRetenueMax) {
    ++etat.retenue;
  }
  etat.appels = 0;
  etat.fenetres_vides = 0;
  etat.debut_fenetre = apres;
}

// The cost of a yield that hands the processor to nobody: the best of a
// few, since one that found another thread ready takes far longer. Never
// 0, which means not yet measured.
template <class Env>
uint64_t MesurerCessionSeule(Env& env) {
  uint64_t meilleur = UINT64_MAX;
  for (int i = 0; i < 16; ++i) {
    const uint64_t debut = env.Instant();
    env.Ceder();
    meilleur = std::min(meilleur, env.Instant() - debut);
  }
  return std::max<uint64_t>(meilleur, 1);
}

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_POLITIQUE_CESSION_H_
