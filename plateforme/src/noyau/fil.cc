#include "noyau/fil.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>

#include "noyau/arbitre.h"
#include "noyau/cession.h"
#include "noyau/reglages.h"
#include "noyau/table_poignees.h"

namespace plateforme::noyau {

namespace {
// Flags the caller may pass: the other one only says how to read the
// stack size, which this platform takes as a minimum either way.
constexpr DWORD kStackSizeParamIsAReservation = 0x00010000u;

// The processor that every thread made by CreateThread runs on: the one
// its first creator was running on, -1 until then.
//
// Why one processor: the threads of this layer's callers hand data to each
// other through mutexes taken once per item and polled between items, with
// Sleep(0) as their only pause. On separate processors every such hand-over
// moves the mutex's and the data's cache lines from one processor to the
// other, and that traffic, not the work, then sets the pace (the converter
// ran three to four times slower spread over the machine than kept on one
// processor). On one processor the lines stay in its cache, and Sleep(0)
// hands the processor over, so a waiting thread still gets it and none
// starves. The cost is parallelism between the threads of one process,
// which a pipeline whose stages wait on each other has little use for,
// and the pipeline's share of a processor that other programs bound to it
// keep busy: the switch "placement" (reglages.h) leaves the threads where
// the system puts them.
std::atomic<int> processeur_commun{-1};

// The common processor, chosen on the first call among those of `permis`
// (the caller's affinity, at least two processors); -1 when the system
// will not say which one the caller runs on.
int Choisir(const cpu_set_t& permis) {
  int processeur = processeur_commun.load(std::memory_order_relaxed);
  if (processeur >= 0 && CPU_ISSET(processeur, &permis)) return processeur;
  int courant = sched_getcpu();
  if (courant < 0 || courant >= CPU_SETSIZE || !CPU_ISSET(courant, &permis)) return -1;
  int attendu = processeur;
  if (!processeur_commun.compare_exchange_strong(attendu, courant, std::memory_order_relaxed) &&
      attendu >= 0 && CPU_ISSET(attendu, &permis)) {
    return attendu;  // another creator chose first
  }
  return courant;
}

// Restricts `attributs` to the common processor, choosing it on the first
// call. Leaves the system's choice alone when the caller may run on one
// processor only (its threads inherit that), when the system will not say,
// or when the placement is switched off.
void Placer(pthread_attr_t& attributs) {
  if (!ReglagesProcessus().placement) return;
  cpu_set_t permis;
  CPU_ZERO(&permis);
  if (sched_getaffinity(0, sizeof permis, &permis) != 0 || CPU_COUNT(&permis) < 2) return;
  int processeur = Choisir(permis);
  if (processeur < 0) return;
  cpu_set_t un;
  CPU_ZERO(&un);
  CPU_SET(processeur, &un);
  pthread_attr_setaffinity_np(&attributs, sizeof un, &un);
}
}  // namespace

ObjetFil::ObjetFil(LPTHREAD_START_ROUTINE routine, LPVOID parametre, Depart depart)
    : Objet(TypeObjet::kFil),
      routine_(routine),
      parametre_(parametre),
      id_(NouvelIdFil()),
      suspensions_(depart == Depart::kSuspendu ? 1 : 0) {}

bool ObjetFil::Lancer(SIZE_T taille_pile) {
  int erreur = 0;
  // Placed first; where the system will not place it (a sandbox that
  // refuses sched_setaffinity, the processor taken out of the process's
  // set meanwhile), the thread runs wherever the system puts it: placing
  // is worth a speed-up, never a thread.
  for (bool placer : {true, false}) {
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
    if (placer) Placer(attributs);
    pthread_t fil;
    erreur = pthread_create(&fil, &attributs, &ObjetFil::Executer, this);
    pthread_attr_destroy(&attributs);
    if (erreur != EINVAL && erreur != EPERM) break;
  }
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
  // What the routine returns, its exit code, is not kept: nobody asks.
  fil->routine_(fil->parametre_);
  // Its mutexes are abandoned before the thread counts as ended, so a
  // wait on the thread and on them sees them free. Its handle cache goes
  // here too, rather than through a thread_local destructor that the C
  // library may find no memory to register (fil_courant.h).
  AbandonnerMutexDuFil();
  CacheFil::Oublier();
  {
    std::lock_guard<std::mutex> verrou(arbitre.verrou());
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
  // While its caller may still be alone: a measured yield must find
  // nobody ready.
  plateforme::noyau::PreparerCession();
  auto* fil = new ObjetFil(lpStartAddress, lpParameter,
                           (dwCreationFlags & CREATE_SUSPENDED) != 0 ? ObjetFil::Depart::kSuspendu
                                                                     : ObjetFil::Depart::kImmediat);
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

}  // extern "C"
