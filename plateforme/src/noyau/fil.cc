#include "noyau/fil.h"

#include <pthread.h>

#include <cerrno>

#include "noyau/arbitre.h"
#include "noyau/table_poignees.h"

namespace plateforme::noyau {

namespace {
// Flags the caller may pass: the other one only says how to read the
// stack size, which this platform takes as a minimum either way.
constexpr DWORD kStackSizeParamIsAReservation = 0x00010000u;
}  // namespace

ObjetFil::ObjetFil(LPTHREAD_START_ROUTINE routine, LPVOID parametre, bool suspendu)
    : Objet(TypeObjet::kFil, std::string()),
      routine_(routine),
      parametre_(parametre),
      id_(NouvelIdFil()),
      suspensions_(suspendu ? 1 : 0) {}

bool ObjetFil::Lancer(SIZE_T taille_pile) {
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED);
  // A smaller size than the system's default is raised to it, as the
  // platform reserves at least its default.
  size_t par_defaut = 0;
  pthread_attr_getstacksize(&attributs, &par_defaut);
  if (taille_pile > par_defaut) pthread_attr_setstacksize(&attributs, taille_pile);
  pthread_t fil;
  int erreur = pthread_create(&fil, &attributs, &ObjetFil::Executer, this);
  pthread_attr_destroy(&attributs);
  if (erreur != 0) {
    SetLastError(erreur == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

void* ObjetFil::Executer(void* p) {
  auto* fil = static_cast<ObjetFil*>(p);
  DefinirIdFilCourant(fil->id_);
  Arbitre& arbitre = Arbitre::Instance();
  {
    std::unique_lock<std::mutex> verrou(arbitre.verrou());
    Echeance jamais(INFINITE);
    while (fil->suspensions_ > 0) arbitre.Dormir(verrou, jamais);
  }
  DWORD code = fil->routine_(fil->parametre_);
  // Its mutexes are abandoned before the thread counts as ended, so a
  // wait on the thread and on them sees them free.
  AbandonnerMutexDuFil();
  {
    std::lock_guard<std::mutex> verrou(arbitre.verrou());
    fil->code_sortie_.store(code, std::memory_order_release);
    fil->termine_ = true;
    arbitre.Reveiller();
  }
  fil->Unref();
  return nullptr;
}

DWORD ObjetFil::Reprendre() {
  Arbitre& arbitre = Arbitre::Instance();
  std::lock_guard<std::mutex> verrou(arbitre.verrou());
  DWORD avant = suspensions_;
  if (suspensions_ > 0 && --suspensions_ == 0) arbitre.Reveiller();
  return avant;
}

bool ObjetFil::EstPret(IdFil) const { return termine_; }

Prise ObjetFil::Prendre(IdFil) {
  Prise prise;
  prise.obtenue = termine_;
  return prise;
}

}  // namespace plateforme::noyau

using plateforme::noyau::ObjetFil;
using plateforme::noyau::TablePoignees;
using plateforme::noyau::TypeObjet;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (lpStartAddress == nullptr ||
      (dwCreationFlags & ~(CREATE_SUSPENDED | plateforme::noyau::kStackSizeParamIsAReservation)) !=
          0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* fil = new ObjetFil(lpStartAddress, lpParameter, (dwCreationFlags & CREATE_SUSPENDED) != 0);
  // One reference for the handle, one for the running thread.
  fil->Ref();
  HANDLE poignee = TablePoignees::Instance().Inserer(fil);
  if (poignee == nullptr) {
    fil->Unref();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpThreadId != nullptr) *lpThreadId = fil->id();
  if (!fil->Lancer(dwStackSize)) {
    DWORD erreur = GetLastError();
    fil->Unref();
    TablePoignees::Instance().Fermer(poignee);
    SetLastError(erreur);
    return nullptr;
  }
  return poignee;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hThread);
  auto* fil = static_cast<ObjetFil*>(ref.objet(TypeObjet::kFil));
  if (fil == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return fil->Reprendre();
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hThread);
  auto* fil = static_cast<ObjetFil*>(ref.objet(TypeObjet::kFil));
  if (fil == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = fil->code_sortie();
  return TRUE;
}

}  // extern "C"
