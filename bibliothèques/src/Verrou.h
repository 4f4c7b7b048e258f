// Scoped ownership of a Mutex: acquired by the constructor, released by the
// destructor, also when an exception leaves the scope.
//
// The Mutex is not owned and must outlive the lock. A Verrou belongs to the
// thread that made it; never copied.
#ifndef BIBLIOTHEQUES_VERROU_H_
#define BIBLIOTHEQUES_VERROU_H_

#include "bibliothèques/src/Mutex.h"

class Verrou {
 public:
  // REQUIRES: mutex is not null and not owned by the calling thread.
  // Inline, as the Mutex calls are: a shared buffer takes a Verrou once per
  // append and per drain.
  explicit Verrou(Mutex* m) : mutex(m) { mutex->Acquerir(); }
  virtual ~Verrou() { mutex->Liberer(); }
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;

 private:
  Mutex* mutex;
};

#endif  // BIBLIOTHEQUES_VERROU_H_
