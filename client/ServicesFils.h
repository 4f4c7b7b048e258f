// The kernel calls with which the entry point starts and joins the pipeline
// threads.
//
// A seam because a real system does not refuse a thread, or its resumption,
// on demand, and the paths where it does (no thread left running, no buffer
// freed under a thread, one message) must be shown by tests. Systeme() gives
// the real calls; it is stateless and safe from any thread.
#ifndef CLIENT_SERVICES_FILS_H_
#define CLIENT_SERVICES_FILS_H_

#include "plateforme/noyau.h"

class ServicesFils {
 public:
  virtual ~ServicesFils() = default;

  // A thread that runs routine(parametre) only once resumed, or null (with
  // the last error set) when none can be made.
  virtual HANDLE CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) = 0;
  // False when the thread could not be resumed; it then never runs.
  virtual bool Reprendre(HANDLE fil) = 0;
  // Waits, with no time limit, until every one of the nombre threads has
  // ended. False when the wait failed. REQUIRES: 0 < nombre <= 64.
  virtual bool AttendreTous(const HANDLE* fils, DWORD nombre) = 0;
  virtual void Fermer(HANDLE fil) = 0;

  static ServicesFils& Systeme();
};

#endif  // CLIENT_SERVICES_FILS_H_
