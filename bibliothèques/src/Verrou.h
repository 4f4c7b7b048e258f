// Scoped ownership of a Mutex: acquired by the constructor, released by the
// destructor, also when an exception leaves the scope.
//
// The Mutex is not owned and must outlive the lock. A Verrou belongs to the
// thread that made it; never copied.
#ifndef BIBLIOTHEQUES_VERROU_H_
#define BIBLIOTHEQUES_VERROU_H_

#include "Mutex.h"

class Verrou {
 public:
  // REQUIRES: mutex is not null and not owned by the calling thread.
  explicit Verrou(Mutex* mutex);
  virtual ~Verrou();
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;

 private:
  Mutex* mutex;
};

#endif  // BIBLIOTHEQUES_VERROU_H_
