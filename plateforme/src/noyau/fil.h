// A thread made by CreateThread, and its kernel object.
//
// The object lives while a handle names it or the thread still runs (the
// running thread holds a reference of its own), so closing the handle does
// not end the thread, and a thread that ended stays waitable through its
// handles. The suspension count and the end are under the arbiter's lock,
// the processor it is placed on under the placements' lock (placement.h).
// Thread-safe.
#ifndef PLATEFORME_NOYAU_FIL_H_
#define PLATEFORME_NOYAU_FIL_H_

#include <pthread.h>

#include "noyau/fil_courant.h"
#include "noyau/objet.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

class ObjetFil : public Objet {
 public:
  // Whether the thread runs as soon as it is started, or waits for Reprendre.
  enum class Depart { kImmediat, kSuspendu };

  ObjetFil(LPTHREAD_START_ROUTINE routine, LPVOID parametre, Depart depart);

  // Starts the system thread on the common processor (placement.h); false
  // (with the last error set) when the system refuses a thread. REQUIRES:
  // called once, with a reference held for the thread, which the thread
  // drops as it ends.
  bool Lancer(SIZE_T taille_pile);

  // The previous suspension count; the thread runs once it reaches 0.
  DWORD Reprendre();
  IdFil id() const { return id_; }

  // Moves the threads of `fils` to one processor, the least used
  // (placement.h), leaving those that have ended. REQUIRES: 1 <= nombre
  // <= MAXIMUM_WAIT_OBJECTS, threads that Lancer started.
  static void Regrouper(ObjetFil* const* fils, DWORD nombre);

  bool EstPret() const override { return termine_; }
  bool Prendre() override { return termine_; }

 private:
  static void* Executer(void* objet);
  // Restricts the thread to `processeur` and counts it there, or counts it
  // nowhere when the system refuses. REQUIRES: the placements' lock is
  // held and the thread has not ended.
  void Placer(int processeur);

  const LPTHREAD_START_ROUTINE routine_;
  const LPVOID parametre_;
  const IdFil id_;
  pthread_t systeme_{};
  DWORD suspensions_;     // under the arbiter's lock
  bool termine_ = false;  // under the arbiter's lock
  // Under the placements' lock: where the thread is counted (-1: nowhere),
  // and whether it has ended (systeme_ then names nothing).
  int processeur_ = -1;
  bool fini_ = false;
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_FIL_H_
