// The decisions of the Sleep(0) policy (cession.h), apart from the clock
// and the yield they work from.
//
// Every decision reads the time, yields and sleeps through an environment
// `Env`, a seam for the tests: they drive the windows, the back-off, the
// floor and the idle sleeps with a fake clock, a fake yield and a fake
// sleep, row by row, where the real ones give counts that depend on
// the machine's load. Env provides
//   uint64_t Instant();        the time counter (cession.h)
//   void Ceder();              gives the processor away
//   void Dormir(uint32_t us);  sleeps that many microseconds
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

// Idle waits. A Sleep(0) with nothing else ready returns at once on the
// platform, so a pipeline whose source (or whose page's reader) is slow
// would poll a processor away for nothing, whether its pollers are alone or
// hand the processor to each other. This is where the layer departs from
// it: once a thread's calls have come as empty polls, and without a mutex
// taken among them, for kFenetresAvantSommeil windows in a row (512 polls
// that found nothing, whoever its yields handed the processor to), the
// thread is idle, and each of its windows that stays so ends in a sleep
// instead of a yield: first kSommeilMin microseconds, twice as long at
// each one after, up to kSommeilMax. A window that is not (the thread took
// a mutex, found work, or was kept from the processor) ends the idle
// state. The first half window after each sleep is not weighed: the
// thread's first calls then find their lines out of the cache.
//
// Why the mutex: time alone cannot tell an empty poll from a cheap item of
// work (a pipeline's shortest tokens cost about two of the cheapest polls,
// a cold cache as much), and a sleep in the middle of work costs a
// millisecond where a yield costs a switch. A stage that hands work on
// takes a mutex to do so; the converter's stages take none when they find
// nothing (client/TamponPartage.h). So a thread that calls Sleep(0) between
// items of its own work, with no mutex, still sleeps only if its items
// cost less than an empty poll.
//
// A thread that waits thus sees new work at most kSommeilMax microseconds
// late (plus the system's timer slack, 50 by default), and its wait costs
// a window and a half of polls and a sleep per millisecond: well under 5%
// of a processor (docs/PERFORMANCE.md). A pipeline at work never gets
// there: its stages take a mutex at each item.
constexpr uint32_t kFenetresAvantSommeil = 16;
constexpr uint32_t kSommeilMin = 64;
constexpr uint32_t kSommeilMax = 1024;

// One thread's state.
struct EtatCession {
  // Sleep(0) calls since the last real yield. It starts one short of a
  // window so that a thread's first call ends one: where every call is to
  // yield (cession.cc), so does the first.
  uint32_t appels = kAppelsParFenetre - 1;
  uint64_t debut_fenetre = 0;
  // Empty windows in a row since the last yield, and how many of them (a
  // power of two) the next yield waits for: 1 << retenue.
  uint32_t fenetres_vides = 0;
  uint32_t retenue = 0;
  // Empty windows without a mutex taken in a row, yields or not, up to
  // kFenetresAvantSommeil: the thread is idle there. `pris` says that the
  // thread took a mutex since the last window's end (mutex_noyau.h).
  uint32_t vides_de_suite = 0;
  bool pris = false;
  // The next sleep of an idle thread, in microseconds, and whether the
  // thread has just slept: its next window is then a warm-up of half a
  // window, not weighed.
  uint32_t sommeil = kSommeilMin;
  bool rechauffe = false;
};

// Whether the thread is idle: its next Ceder sleeps.
inline bool Inactif(const EtatCession& etat) {
  return etat.vides_de_suite >= kFenetresAvantSommeil;
}

// The end of a window of calls, `appels` being the thread's count: true
// when the thread should yield (or, idle, sleep) now. At the floor, after
// 1 << retenue windows in a row whose calls came at under
// kFacteurPollVide times the cheapest poll each on average, and at every
// such window without a mutex once the thread is idle.
template <class Env>
bool FinFenetre(EtatCession& etat, uint32_t appels, Env& env) {
  if (appels >= kAppelsParCession) return true;
  // A mutex taken in the warm-up counts in the window that follows.
  if (etat.rechauffe) {
    etat.rechauffe = false;
    etat.debut_fenetre = env.Instant();
    return false;
  }
  const bool sans_mutex = !etat.pris;
  etat.pris = false;
  const uint64_t maintenant = env.Instant();
  const uint64_t ecart = maintenant - etat.debut_fenetre;
  etat.debut_fenetre = maintenant;
  // The thread's first window started at 0: far too long, never empty.
  if (ecart >= kAppelsParFenetre * kFacteurPollVide * env.PollMinimal()) {
    etat.fenetres_vides = 0;
    etat.vides_de_suite = 0;
    etat.sommeil = kSommeilMin;
    return false;
  }
  if (!sans_mutex) {
    etat.vides_de_suite = 0;
    etat.sommeil = kSommeilMin;
  } else if (etat.vides_de_suite < kFenetresAvantSommeil) {
    ++etat.vides_de_suite;
  }
  return ++etat.fenetres_vides >= (uint32_t{1} << etat.retenue) || Inactif(etat);
}

// Yields, and learns from how long that took. A yield that took hardly
// longer than one that finds nobody ready gave the processor to nobody: a
// thread alone with its polls then waits for twice as many empty windows
// before the next, up to the floor of once in kAppelsParCession calls,
// instead of paying a system call every few calls for nothing. One that
// let another thread run starts afresh.
//
// An idle thread sleeps instead, which gives the processor to whoever is
// ready as a yield would.
template <class Env>
void Ceder(EtatCession& etat, Env& env) {
  if (Inactif(etat)) {
    env.Dormir(etat.sommeil);
    etat.sommeil = std::min(2 * etat.sommeil, kSommeilMax);
    etat.rechauffe = true;
    etat.appels = kAppelsParFenetre / 2;
    etat.fenetres_vides = 0;
    etat.debut_fenetre = env.Instant();
    return;
  }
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
