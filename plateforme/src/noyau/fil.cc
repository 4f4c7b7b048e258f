#include "noyau/fil.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <optional>

#include "noyau/arbitre.h"
#include "noyau/cession.h"
#include "noyau/placement.h"
#include "noyau/table_poignees.h"

namespace plateforme::noyau {

namespace {
// Flags the caller may pass: the other one only says how to read the
// stack size, which this platform takes as a minimum either way.
constexpr DWORD kStackSizeParamIsAReservation = 0x00010000u;

// Restricts `attributs` to `processeur`, unless it is -1.
void Restreindre(pthread_attr_t& attributs, int processeur) {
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
  Placements& placements = Placements::Instance();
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
  int processeur;
  {
    std::lock_guard<std::mutex> verrou(placements.verrou());
    processeur = placements.Commun();
    processeur_ = processeur;
    placements.Compter(processeur, +1);
  }
  Restreindre(attributs, processeur);
  pthread_t systeme;
  int erreur = pthread_create(&systeme, &attributs, &ObjetFil::Executer, this);
  pthread_attr_destroy(&attributs);
  if (processeur >= 0 && (erreur == EINVAL || erreur == EPERM)) {
    // Where the system will not place it (a sandbox that refuses
    // sched_setaffinity, the processor taken out of the process's set
    // meanwhile), the thread runs wherever the system puts it: placing is
    // worth a speed-up, never a thread.
    {
      std::lock_guard<std::mutex> verrou(placements.verrou());
      placements.Compter(processeur, -1);
      processeur_ = -1;
    }
    if (pthread_attr_init(&attributs) != 0) {
      erreur = EAGAIN;
    } else {
      pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED);
      if (taille_pile > par_defaut) pthread_attr_setstacksize(&attributs, taille_pile);
      erreur = pthread_create(&systeme, &attributs, &ObjetFil::Executer, this);
      pthread_attr_destroy(&attributs);
    }
  }
  std::lock_guard<std::mutex> verrou(placements.verrou());
  if (erreur != 0) {
    placements.Compter(processeur_, -1);
    processeur_ = -1;
    fini_ = true;
    SetLastError(erreur == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return false;
  }
  systeme_ = systeme;
  return true;
}

void ObjetFil::Regrouper(ObjetFil* const* fils, DWORD nombre) {
  Placements& placements = Placements::Instance();
  std::lock_guard<std::mutex> verrou(placements.verrou());
  if (placements.MoinsOccupe() < 0) return;  // threads are not placed
  // Counted nowhere first, so that a set already alone on a processor
  // keeps it; a thread given twice is moved once.
  for (DWORD i = 0; i < nombre; ++i) {
    placements.Compter(fils[i]->processeur_, -1);
    fils[i]->processeur_ = -1;
  }
  const int processeur = placements.MoinsOccupe();
  for (DWORD i = 0; i < nombre; ++i) {
    if (!fils[i]->fini_ && fils[i]->processeur_ < 0) fils[i]->Placer(processeur);
  }
}

void ObjetFil::Placer(int processeur) {
  cpu_set_t un;
  CPU_ZERO(&un);
  CPU_SET(processeur, &un);
  if (pthread_setaffinity_np(systeme_, sizeof un, &un) != 0) return;
  processeur_ = processeur;
  Placements::Instance().Compter(processeur, +1);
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
    // Counted nowhere from now on, before its end is seen: a set placed
    // once this one has ended may take its processor.
    Placements& placements = Placements::Instance();
    std::lock_guard<std::mutex> verrou(placements.verrou());
    placements.Compter(fil->processeur_, -1);
    fil->processeur_ = -1;
    fil->fini_ = true;
  }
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

BOOL WINAPI PlacerFilsEnsemble(const HANDLE* lpHandles, DWORD nCount) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<TablePoignees::Reference> refs[MAXIMUM_WAIT_OBJECTS];
  ObjetFil* fils[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    refs[i].emplace(TablePoignees::Instance().TrouverSansCache(lpHandles[i]));
    fils[i] = static_cast<ObjetFil*>(refs[i]->objet(TypeObjet::kFil));
    if (fils[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  ObjetFil::Regrouper(fils, nCount);
  return TRUE;
}

}  // extern "C"
