// When Sleep(0) gives the processor away for real.
//
// The pipelines above this layer poll shared buffers with Sleep(0) as
// their only pause, once per item, and their threads share one processor
// (fil.cc). A system call on every Sleep(0) would cost more than the items
// themselves, so only some calls yield. Which ones matters: a thread that
// works between its calls should keep the processor for long stretches on
// a warm cache, while a thread that finds nothing to do should hand it
// back at once, or it spends its fair share on empty polls that the
// working thread then waits for.
//
// What tells them apart is the time between calls: an empty poll costs
// about what the layer's own calls in it cost, a worked item several times
// more. That cost is measured on the running machine (the cheapest poll
// there is: an uncontended mutex wait and release and a Sleep(0)), not
// assumed, so the split holds on a faster or slower processor, under a
// sanitizer or an emulator. A thread yields at once when a window of calls
// in a row came at under twice that cost each on average, and anyway once
// in kAppelsParCession calls, so that a thread that polls something slower
// still lets the others run. A yield that found no other thread ready
// makes the next one wait for more empty windows, so that a thread alone
// on its processor does not pay for system calls that help nobody.
//
// The costs are measured once per process, by the first CreateThread
// before it makes its thread (or by the first Sleep(0) that needs them, in
// a process that makes none): a yield must then find nobody ready, which
// it would not among pipeline threads that all start polling at once.
//
// Per-thread state; thread-safe.
#ifndef PLATEFORME_NOYAU_CESSION_H_
#define PLATEFORME_NOYAU_CESSION_H_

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

// The time counter that windows are measured in: cheap, monotonic on one
// processor; its unit need not be known.
uint64_t Instant();

// The duration of the cheapest poll in Instant() units, measured once for
// the process (some tens of microseconds) and kept.
uint64_t DureePollMinimal();

// Measures the costs the policy works from, unless that is done already.
// Threads that come here while another measures wait until it is done
// (asleep, so that they are not ready). CreateThread calls it before it
// makes a thread.
void PreparerCession();

namespace detail {
extern constinit thread_local uint32_t appels_sommeil __attribute__((tls_model("initial-exec")));
// The end of a window: true when the thread should yield now.
bool FinFenetre(uint32_t appels);
}  // namespace detail

// Called by each Sleep(0) of the calling thread: true when that call
// should yield the processor for real. Inline up to the window's end,
// since the pipelines call it once per item.
inline bool CederMaintenant() {
  const uint32_t n = ++detail::appels_sommeil;
  return n % kAppelsParFenetre == 0 && detail::FinFenetre(n);
}

// Yields the processor for real, and learns from how long that took.
void Ceder();

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_CESSION_H_
