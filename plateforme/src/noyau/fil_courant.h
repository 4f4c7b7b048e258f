// Identity of the calling thread as the kernel objects see it, and the
// book-keeping that lets a thread's mutexes be abandoned when it ends.
//
// Every thread that touches a mutex (ours, the main thread, a std::thread)
// gets a process-unique IdFil on first use; identifiers are never reused, so
// a mutex owned by a thread that ended can never look owned by a new one.
// All functions act on the calling thread only and are thread-safe.
#ifndef PLATEFORME_NOYAU_FIL_COURANT_H_
#define PLATEFORME_NOYAU_FIL_COURANT_H_

#include <cstdint>

namespace plateforme::noyau {

// Nonzero, below 2^31 (a mutex keeps it shifted left by one bit).
using IdFil = uint32_t;

// A fresh identifier, for a thread about to be created.
IdFil NouvelIdFil();

namespace detail {
extern constinit thread_local IdFil id_fil __attribute__((tls_model("initial-exec")));
extern constinit thread_local uint32_t mutex_possedes __attribute__((tls_model("initial-exec")));
extern constinit thread_local bool fin_armee __attribute__((tls_model("initial-exec")));
IdFil AttribuerIdFil();
void ArmerFinFil();
}  // namespace detail

inline IdFil IdFilCourant() {
  IdFil id = detail::id_fil;
  return id != 0 ? id : detail::AttribuerIdFil();
}

// For a thread of CreateThread, which abandons its mutexes itself when its
// routine returns. REQUIRES: called before the thread has used
// IdFilCourant.
void DefinirIdFilCourant(IdFil id);

// Whether the calling thread was made by CreateThread, whose end sees to
// the thread's clean-up itself (fil.cc), so that it registers no
// thread_local destructor: the C library ends the process when it finds no
// memory for one.
bool FilDeCreateThread();

// The calling thread now owns one more mutex (not counting recursion).
inline void NoterAcquisition() {
  if (detail::mutex_possedes++ == 0 && !detail::fin_armee) detail::ArmerFinFil();
}
// The calling thread's identifier once it has owned a mutex (its end is
// then armed), else 0: the mutexes' call-free fast paths leave a thread's
// first acquisition to the full path, which sees to both.
inline IdFil IdFilArme() { return detail::fin_armee ? detail::id_fil : 0; }

// NoterAcquisition for a thread whose end is armed. REQUIRES: IdFilArme()
// is not 0.
inline void NoterAcquisitionArmee() { ++detail::mutex_possedes; }

// The calling thread gave one mutex back.
inline void NoterLiberation() { --detail::mutex_possedes; }

// Abandons every mutex the calling thread still owns: each is released
// with its abandoned mark, so that its next owner learns of it. Runs when a
// thread of ours returns from its routine, and at the end of any other
// thread (from a thread_local destructor). Does nothing when the thread
// owns no mutex.
void AbandonnerMutexDuFil();

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_FIL_COURANT_H_
