// An unnamed kernel mutex, created unowned with the object and closed with it.
//
// Owned by whoever holds the object (a TamponPartage, the module counter);
// never copied. Any thread may wait on and release it; the kernel enforces
// that only the owner releases.
#ifndef BIBLIOTHEQUES_MUTEX_H_
#define BIBLIOTHEQUES_MUTEX_H_

#include "plateforme/noyau.h"

class Mutex {
 public:
  Mutex();
  virtual ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // False when the system could not create the mutex; every other operation
  // then fails harmlessly.
  bool Valide() const { return poignee != nullptr; }

  // Waits up to delai milliseconds (INFINITE for no limit). True only when
  // the calling thread now owns the mutex; a time-out, an abandoned mutex or
  // a failed wait give false.
  // Inline, as Acquerir and Liberer: a shared buffer takes its mutex once
  // per append and per drain.
  bool Attendre(DWORD delai) { return WaitForSingleObject(poignee, delai) == WAIT_OBJECT_0; }
  // Attendre(INFINITE).
  void Acquerir() { Attendre(INFINITE); }
  // REQUIRES: the calling thread owns the mutex.
  void Liberer() { ReleaseMutex(poignee); }

 private:
  HANDLE poignee;
};

#endif  // BIBLIOTHEQUES_MUTEX_H_
