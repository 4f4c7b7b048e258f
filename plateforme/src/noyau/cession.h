// When Sleep(0) gives the processor away for real.
//
// The pipelines above this layer poll shared buffers with Sleep(0) as
// their only pause, once per item, and their threads share one processor
// (placement.h). A system call on every Sleep(0) would cost more than the items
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
// A thread that has found nothing to do for a while is idle, and sleeps
// where it would have yielded, a millisecond at most: the one place where
// Sleep(0) departs from the platform's, which returns at once when nothing
// else is ready (politique_cession.h says when, and what it costs).
//
// The decisions themselves are in politique_cession.h, where tests give
// them a clock, a yield and a sleep of their own. With the switch
// "cession" off (reglages.h), every Sleep(0) yields, and none sleeps.
//
// Per-thread state; thread-safe.
#ifndef PLATEFORME_NOYAU_CESSION_H_
#define PLATEFORME_NOYAU_CESSION_H_

#include <cstdint>

#include "noyau/politique_cession.h"

namespace plateforme::noyau {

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
extern constinit thread_local EtatCession etat_cession __attribute__((tls_model("initial-exec")));
// The end of a window: true when the thread should yield now.
bool FinFenetre(uint32_t appels);
}  // namespace detail

// Called by each Sleep(0) of the calling thread: true when that call
// should yield the processor for real. Inline up to the window's end,
// since the pipelines call it once per item; with the policy switched off,
// every window is one call long and ends in a yield, so that this path
// holds no test of the switch.
inline bool CederMaintenant() {
  const uint32_t n = ++detail::etat_cession.appels;
  return n % kAppelsParFenetre == 0 && detail::FinFenetre(n);
}

// Yields the processor for real (or, idle, sleeps), and learns from how
// long that took.
void Ceder();

// Tells the policy that the calling thread took a mutex: its window is no
// empty poll (politique_cession.h, idle waits). Inline, one store: the
// pipelines take a mutex twice per item.
inline void NoterMutexPris() { detail::etat_cession.pris = true; }

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_CESSION_H_
