/*
 * Maps numeric handle values to Poignee records in one process-wide table under one mutex.
 * HKEY_CLASSES_ROOT is answered before the table is consulted, so it needs no entry.
 */
#include "registre/poignees.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace plateforme::registre {
namespace {

std::mutex mutex_poignees;
// Guarded by mutex_poignees.
std::unordered_map<uintptr_t, Poignee> poignees;
// Small multiples of 4, far from the predefined keys' values.
uintptr_t prochaine = 0x1000;

}  // namespace

HKEY AjouterPoignee(Poignee poignee) {
  std::lock_guard<std::mutex> verrou(mutex_poignees);
  uintptr_t valeur = prochaine;
  // Counts up even after handles close: 0x1000, 0x1004, 0x1008.
  prochaine += 4;
  poignees.emplace(valeur, std::move(poignee));
  return reinterpret_cast<HKEY>(valeur);
}

bool TrouverPoignee(HKEY cle, Poignee* poignee) {
  if (cle == HKEY_CLASSES_ROOT) {
    *poignee = Poignee{MagasinCourant(), kIdRacine, KEY_ALL_ACCESS, 0};
    return true;
  }
  // The copy made under this lock shares ownership of the store, so another thread may close the
  // handle while the caller still uses it.
  std::lock_guard<std::mutex> verrou(mutex_poignees);
  auto it = poignees.find(reinterpret_cast<uintptr_t>(cle));
  if (it == poignees.end()) return false;
  *poignee = it->second;
  return true;
}

bool RetirerPoignee(HKEY cle) {
  if (cle == HKEY_CLASSES_ROOT) return true;
  // Declared before the lock, hence destroyed after it: a store losing its last reference here is
  // destroyed with the mutex free.
  std::shared_ptr<MagasinRegistre> garde;  // released after the lock
  std::lock_guard<std::mutex> verrou(mutex_poignees);
  auto it = poignees.find(reinterpret_cast<uintptr_t>(cle));
  if (it == poignees.end()) return false;
  garde = std::move(it->second.magasin);
  poignees.erase(it);
  return true;
}

}  // namespace plateforme::registre
