// The apartment of each thread: whether it is in COM, in which model, and
// how many successful CoInitializeEx calls it still owes a CoUninitialize.
#ifndef PLATEFORME_COM_APPARTEMENT_H_
#define PLATEFORME_COM_APPARTEMENT_H_

#include "plateforme/types.h"

namespace plateforme::com {

// Static functions over per-thread state, plus the process-wide count of
// threads in COM. Thread-safe: each thread sees its own state only.
class Appartement {
 public:
  Appartement() = delete;

  // Enters COM on the calling thread in `modele` (COINIT_APARTMENTTHREADED
  // or COINIT_MULTITHREADED). S_OK the first time; S_FALSE when already in
  // the same model (one more CoUninitialize owed); RPC_E_CHANGED_MODE in
  // the other model, E_OUTOFMEMORY when the system has no memory to note
  // the thread's entry (nothing owed either way).
  static HRESULT Entrer(DWORD modele);

  // Balances one successful Entrer. Returns true when this call took the
  // last thread of the process out of COM. Does nothing (false) on a
  // thread not in COM.
  static bool Quitter();

  // Whether the calling thread is in COM.
  static bool EstDedans();
};

}  // namespace plateforme::com

#endif  // PLATEFORME_COM_APPARTEMENT_H_
