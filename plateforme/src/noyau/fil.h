// A thread made by CreateThread, and its kernel object.
//
// The object lives while a handle names it or the thread still runs (the
// running thread holds a reference of its own), so closing the handle does
// not end the thread, and a thread that ended stays waitable through its
// handles. The suspension count and the end are under the arbiter's lock.
// Thread-safe.
#ifndef PLATEFORME_NOYAU_FIL_H_
#define PLATEFORME_NOYAU_FIL_H_

#include "noyau/fil_courant.h"
#include "noyau/objet.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

class ObjetFil : public Objet {
 public:
  // Whether the thread runs as soon as it is started, or waits for Reprendre.
  enum class Depart { kImmediat, kSuspendu };

  ObjetFil(LPTHREAD_START_ROUTINE routine, LPVOID parametre, Depart depart);

  // Starts the system thread; false (with the last error set) when the
  // system refuses. REQUIRES: called once, with a reference held for the
  // thread, which the thread drops as it ends.
  bool Lancer(SIZE_T taille_pile);

  // The previous suspension count; the thread runs once it reaches 0.
  DWORD Reprendre();
  IdFil id() const { return id_; }

  bool EstPret() const override { return termine_; }
  bool Prendre() override { return termine_; }

 private:
  static void* Executer(void* objet);

  const LPTHREAD_START_ROUTINE routine_;
  const LPVOID parametre_;
  const IdFil id_;
  DWORD suspensions_;     // under the arbiter's lock
  bool termine_ = false;  // under the arbiter's lock
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_FIL_H_
