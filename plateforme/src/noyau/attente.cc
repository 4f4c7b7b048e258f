#include "noyau/attente.h"

#include <optional>

#include "noyau/arbitre.h"
#include "noyau/mutex_noyau.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

namespace {

// One attempt at a wait-any. REQUIRES: the arbiter's lock is held.
bool EssayerUn(Objet* const* objets, DWORD nombre, IdFil moi, DWORD* resultat) {
  for (DWORD i = 0; i < nombre; ++i) {
    if (!objets[i]->EstPret(moi)) continue;
    Prise prise = objets[i]->Prendre(moi);
    if (prise.obtenue) {
      *resultat = (prise.abandonnee ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      return true;
    }
  }
  return false;
}

// One attempt at a wait-all; changes nothing unless it takes everything.
// *bloquant is the busy mutex that failed it, null when an object that is
// not signalled did. REQUIRES: the arbiter's lock is held.
bool EssayerTous(Objet* const* objets, DWORD nombre, IdFil moi, DWORD* resultat, Objet** bloquant) {
  *bloquant = nullptr;
  // A mutex seen busy fails the attempt before anything is taken: taking
  // the free ones only to give them back would wake every other waiter,
  // and two wait-alls would wake each other for as long as it stays held.
  for (DWORD i = 0; i < nombre; ++i) {
    if (!objets[i]->EstPret(moi)) {
      if (objets[i]->type() == TypeObjet::kMutex) *bloquant = objets[i];
      return false;
    }
  }
  Prise prises[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nombre; ++i) {
    if (objets[i]->type() != TypeObjet::kMutex) continue;
    prises[i] = objets[i]->Prendre(moi);
    if (!prises[i].obtenue) {
      for (DWORD j = 0; j < i; ++j) {
        if (prises[j].obtenue) objets[j]->AnnulerPrise(moi, prises[j]);
      }
      *bloquant = objets[i];
      return false;
    }
  }
  *resultat = WAIT_OBJECT_0;
  for (DWORD i = nombre; i-- > 0;) {
    if (objets[i]->type() != TypeObjet::kMutex) prises[i] = objets[i]->Prendre(moi);
    if (prises[i].abandonnee) *resultat = WAIT_ABANDONED_0 + i;
  }
  return true;
}

}  // namespace

DWORD AttendreObjets(Objet* const* objets, DWORD nombre, Condition condition, DWORD delai) {
  Echeance echeance(delai);
  IdFil moi = IdFilCourant();
  Arbitre& arbitre = Arbitre::Instance();
  std::unique_lock<std::mutex> verrou(arbitre.verrou());
  bool delai_passe = false;
  for (;;) {
    DWORD resultat;
    Objet* bloquant = nullptr;
    if (condition == Condition::kTous ? EssayerTous(objets, nombre, moi, &resultat, &bloquant)
                                      : EssayerUn(objets, nombre, moi, &resultat)) {
      return resultat;
    }
    if (delai_passe || echeance.Immediate()) return WAIT_TIMEOUT;
    // Busy mutexes must wake this thread when released; one that became
    // free meanwhile calls for another attempt. A wait-all marks only the
    // mutex that failed it: the others it found free, and asking again
    // because of them would spin under the lock, keeping out the release
    // it waits for.
    bool essayer_encore = false;
    if (condition == Condition::kUnSeul) {
      for (DWORD i = 0; i < nombre; ++i) {
        if (!objets[i]->PreparerSommeil(moi)) essayer_encore = true;
      }
    } else if (bloquant != nullptr) {
      essayer_encore = !bloquant->PreparerSommeil(moi);
    }
    if (essayer_encore) continue;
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

namespace {

// WaitForSingleObject past its fast path. Out of line, so that the fast
// path calls nothing (its cost, docs/PERFORMANCE.md).
__attribute__((noinline)) DWORD AttendreUn(HANDLE hHandle, DWORD dwMilliseconds) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hHandle);
  Objet* objet = ref.objet();
  if (objet == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Mutexes have a path of their own that needs no lock when uncontended.
  if (objet->type() == TypeObjet::kMutex) {
    return static_cast<ObjetMutex*>(objet)->Attendre(dwMilliseconds);
  }
  return AttendreObjets(&objet, 1, Condition::kUnSeul, dwMilliseconds);
}

}  // namespace

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // A free mutex of the thread's handle cache: most waits of a pipeline.
  ObjetMutex* mutex = ObjetMutex::EnCache(hHandle);
  DWORD resultat;
  if (mutex != nullptr && mutex->PrendreLibre(&resultat)) return resultat;
  return AttendreUn(hHandle, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::optional<TablePoignees::Reference> refs[MAXIMUM_WAIT_OBJECTS];
  Objet* objets[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    refs[i].emplace(TablePoignees::Instance().TrouverSansCache(lpHandles[i]));
    objets[i] = refs[i]->objet();
    if (objets[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // The same object twice, through one handle or two, is refused.
    for (DWORD j = 0; j < i; ++j) {
      if (objets[j] == objets[i]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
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
