// A wake-up for a thread that waits, in poll(2), for bytes of a descriptor
// that may never come (a pipe, a terminal): once Declencher is called, the
// descriptor it gives stays readable for good, so the waiting thread
// returns and can see that its work is no longer wanted.
//
// A seam of its own because no flag can end a wait in the kernel, and the
// reader of the pipeline waits there while a later stage may have failed.
//
// Owned by the entry point for the whole run, alive until every thread that
// polls it has ended. Declencher may be called by any thread, any number of
// times, and never blocks; Evenement is only read.
#ifndef CLIENT_INTERRUPTION_H_
#define CLIENT_INTERRUPTION_H_

#include "client/Descripteur.h"

class Interruption {
 public:
  // Asks the system for the descriptor (an eventfd). When it refuses (no
  // descriptor left), Valide() is false and Evenement() is -1, which
  // poll(2) passes over: waits then end only by their own descriptor.
  Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  bool Valide() const { return evenement_.Valide(); }
  // The descriptor to poll for reading.
  int Evenement() const { return evenement_.Get(); }
  void Declencher();

 private:
  Descripteur evenement_;
};

#endif  // CLIENT_INTERRUPTION_H_
