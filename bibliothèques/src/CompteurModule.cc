/*
 * Keeps an atomic count that changes under a mutex, and sets an event when a decrement brings it
 * to zero.
 */
#include "bibliothèques/src/CompteurModule.h"

#include "bibliothèques/src/ObjetDuModule.h"
#include "bibliothèques/src/Verrou.h"

CompteurModule::CompteurModule()
    : compte(0), mutex(new Mutex), evenementInactif(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CompteurModule::~CompteurModule() {
  delete mutex;
  // The handle is null if CreateEventA failed; counting still works then, without the signal.
  if (evenementInactif != nullptr) CloseHandle(evenementInactif);
}

void CompteurModule::Incrementer() {
  Verrou verrou(mutex);
  compte.fetch_add(1, std::memory_order_acq_rel);
}

void CompteurModule::Decrementer() {
  Verrou verrou(mutex);
  // fetch_sub returns the value before the subtraction: 1 means the count is now 0, while 0 going
  // to -1 signals nothing.
  if (compte.fetch_sub(1, std::memory_order_acq_rel) == 1 && evenementInactif != nullptr) {
    SetEvent(evenementInactif);
  }
}

bool CompteurModule::EstNul() const { return compte.load(std::memory_order_acquire) == 0; }

CompteurModule& CompteurModule::Instance() { return ObjetDuModule<CompteurModule>::Instance(); }
