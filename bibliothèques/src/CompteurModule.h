// The module-wide count of live component objects plus server locks, from
// which the module answers whether it may be unloaded.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and destroyed at unload, after the exit handlers.
// Incrementer and Decrementer may be called from any thread at once; they
// change the count under the mutex. EstNul reads it without the mutex, so
// the count is an atomic that the mutex orders the changes of. Never
// copied.
#ifndef BIBLIOTHEQUES_COMPTEUR_MODULE_H_
#define BIBLIOTHEQUES_COMPTEUR_MODULE_H_

#include <atomic>
#include <cstdint>

#include "bibliothèques/src/Mutex.h"
#include "plateforme/noyau.h"

class CompteurModule {
 public:
  // Count 0, a new mutex, and an automatic-reset, unsignalled, unnamed event.
  // Throws std::bad_alloc when the mutex object cannot be allocated.
  CompteurModule();
  ~CompteurModule();
  CompteurModule(const CompteurModule&) = delete;
  CompteurModule& operator=(const CompteurModule&) = delete;

  void Incrementer();
  // Signals the idle event each time the count comes back to 0, before the
  // mutex is given back.
  void Decrementer();
  // True when the count is 0 (it may be negative after unbalanced unlocks).
  bool EstNul() const;

  // The count, for tests and diagnostics.
  int32_t Valeur() const { return compte.load(std::memory_order_acquire); }
  // The idle event; owned by this object.
  HANDLE EvenementInactif() const { return evenementInactif; }

  // The module-wide counter, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload.
  static CompteurModule& Instance();

 private:
  std::atomic<int32_t> compte;
  Mutex* mutex;  // owned
  HANDLE evenementInactif;
};

#endif  // BIBLIOTHEQUES_COMPTEUR_MODULE_H_
