/*
 * Implements the blocking waits and CloseHandle on top of the handle table. The exported waits
 * turn handles into objects, refuse bad arguments through SetLastError and WAIT_FAILED, then hand
 * over to AttendreObjets, which alternates attempts and sleeps under the arbiter's lock. A single
 * mutex bypasses that loop and waits through its own Attendre.
 */
#include "noyau/attente.h"

#include <optional>

#include "noyau/arbitre.h"
#include "noyau/mutex_noyau.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

namespace {

// One attempt: true with *resultat when the condition holds, the objects
// taken. REQUIRES: the arbiter's lock is held, so nothing changes between
// the looks and the takes.
bool Essayer(Objet* const* objets, DWORD nombre, Condition condition, DWORD* resultat) {
  if (condition == Condition::kUnSeul) {
    for (DWORD i = 0; i < nombre; ++i) {
      // Stops at the first success, so later objects keep their state: with 0 busy and 1 and 2
      // ready, only 1 is taken and the result is WAIT_OBJECT_0 + 1.
      if (objets[i]->Prendre()) {
        *resultat = WAIT_OBJECT_0 + i;
        return true;
      }
    }
    return false;
  }
  for (DWORD i = 0; i < nombre; ++i) {
    if (!objets[i]->EstPret()) return false;
  }
  // The results can be ignored: each object was ready just above, and the lock has been held
  // since.
  for (DWORD i = 0; i < nombre; ++i) objets[i]->Prendre();
  *resultat = WAIT_OBJECT_0;
  return true;
}

}  // namespace

DWORD AttendreObjets(Objet* const* objets, DWORD nombre, Condition condition, DWORD delai) {
  // Fixed once before the loop, so wake-ups that lead to nothing do not lengthen the wait.
  Echeance echeance(delai);
  Arbitre& arbitre = Arbitre::Instance();
  std::unique_lock<std::mutex> verrou(arbitre.verrou());
  bool delai_passe = false;
  for (;;) {
    DWORD resultat;
    if (Essayer(objets, nombre, condition, &resultat)) return resultat;
    // Tested after the attempt, so a delay of 0 still takes an object that is ready.
    if (delai_passe || echeance.Immediate()) return WAIT_TIMEOUT;
    if (!arbitre.Dormir(verrou, echeance)) delai_passe = true;  // one last attempt
  }
}

}  // namespace plateforme::noyau

using plateforme::noyau::AttendreObjets;
using plateforme::noyau::Condition;
using plateforme::noyau::Objet;
using plateforme::noyau::ObjetMutex;
using plateforme::noyau::TablePoignees;
using plateforme::noyau::TypeObjet;

extern "C" {

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // Inline up to the mutex's uncontended acquisition: the converter's
  // pipeline takes a mutex twice per token.
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hHandle);
  Objet* objet = ref.objet();
  if (objet == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (objet->type() == TypeObjet::kMutex) {
    return static_cast<ObjetMutex*>(objet)->Attendre(dwMilliseconds);
  }
  return AttendreObjets(&objet, 1, Condition::kUnSeul, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  // The upper bound also keeps the indexes inside the two fixed arrays below.
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Held until the function returns, since AttendreObjets needs live objects for the whole wait.
  std::optional<TablePoignees::Reference> refs[MAXIMUM_WAIT_OBJECTS];
  Objet* objets[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    refs[i].emplace(TablePoignees::Instance().TrouverSansCache(lpHandles[i]));
    objets[i] = refs[i]->objet();
    if (objets[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // The same object twice is refused.
    for (DWORD j = 0; j < i; ++j) {
      // Compares objects, not handle values, so two handles that resolve to one object are refused
      // too.
      if (objets[j] == objets[i]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }
  // A mutex is waited on alone (mutex_noyau.h).
  for (DWORD i = 0; i < nCount; ++i) {
    // A separate pass, so an invalid handle or a duplicate anywhere in the list is reported before
    // ERROR_NOT_SUPPORTED.
    if (objets[i]->type() == TypeObjet::kMutex) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return WAIT_FAILED;
    }
  }
  return AttendreObjets(objets, nCount, bWaitAll != FALSE ? Condition::kTous : Condition::kUnSeul,
                        dwMilliseconds);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (!TablePoignees::Instance().Fermer(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
