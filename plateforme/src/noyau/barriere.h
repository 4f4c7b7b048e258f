// The pair of memory barriers behind the kernel mutex's release.
//
// A release and a waiter about to sleep form a Dekker pattern: the
// releaser frees the word and then looks for sleepers, the waiter marks
// itself a sleeper and then looks at the word; each needs a full barrier
// between its store and its load, or both may miss the other and the
// waiter sleeps forever. The converter releases a mutex twice per token
// and almost never sleeps on one, so the whole cost is put on the sleeper:
// where the system offers membarrier(2), the releaser's barrier is one for
// the compiler only, and the sleeper's interrupts every running thread of
// the process with a full barrier. Elsewhere both are full fences.
//
// Functions only; thread-safe.
#ifndef PLATEFORME_NOYAU_BARRIERE_H_
#define PLATEFORME_NOYAU_BARRIERE_H_

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define PLATEFORME_SANS_FENCE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATEFORME_SANS_FENCE 1
#endif
#endif

namespace plateforme::noyau {

namespace detail {
// Set once, before the first mutex exists, by PreparerBarrieres.
extern std::atomic<bool> barriere_asymetrique;
}  // namespace detail

// A full memory barrier. The thread sanitizer refuses fences, so there it
// is a read-modify-write of the thread's own word, which the processor
// orders as fully and the sanitizer understands.
inline void BarriereComplete() {
#ifdef PLATEFORME_SANS_FENCE
  static thread_local std::atomic<int> mot{0};
  mot.fetch_add(0, std::memory_order_seq_cst);
#else
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// Registers the process for the membarrier(2) command `commande` (a
// MEMBARRIER_CMD_* value) through its registration command `enregistrement`:
// false when the system lacks it (an old kernel, a sandbox that filters the
// call, a sanitizer or an emulator that does not know it) or when the
// switch "membarrier" says to behave as if it did (reglages.h).
bool EnregistrerMembarrier(int commande, int enregistrement);

// Decides, once per process, which of the two forms the barriers take.
// REQUIRES: called before any BarriereLiberation or BarriereSommeil, and
// before any thread could release a mutex (the mutex constructor calls it).
void PreparerBarrieres();

// The releaser's barrier, between freeing the word and looking for sleepers.
inline void BarriereLiberation() {
  if (detail::barriere_asymetrique.load(std::memory_order_relaxed)) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    BarriereComplete();
  }
}

// The sleeper's barrier, between marking itself and looking at the word.
// A system call where the releaser's barrier is light.
void BarriereSommeil();

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_BARRIERE_H_
