#include "noyau/mutex_noyau.h"

#include <sched.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "noyau/arbitre.h"
#include "noyau/processeurs.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

namespace {

// Every live mutex, so that a thread that ends can find those it owns.
// Touched only at creation, destruction and a thread's end.
struct RegistreMutex {
  std::mutex verrou;
  std::set<ObjetMutex*> mutex;
};

RegistreMutex& Registre() {
  static RegistreMutex* const registre = new RegistreMutex;
  return *registre;
}

// About a microsecond and a half of polling before sleeping: long enough
// for an owner on another processor to finish a short critical section,
// short against the cost of sleeping and being woken.
constexpr int kToursAttente = 200;

}  // namespace

ObjetMutex::ObjetMutex(Proprietaire proprietaire)
    : Objet(TypeObjet::kMutex),
      mot_(proprietaire == Proprietaire::kCreateur ? IdFilCourant() << 1 : 0) {
  PreparerBarrieres();
  if (proprietaire == Proprietaire::kCreateur) NoterAcquisition();
  std::lock_guard<std::mutex> verrou(Registre().verrou);
  Registre().mutex.insert(this);
}

ObjetMutex::~ObjetMutex() {
  std::lock_guard<std::mutex> verrou(Registre().verrou);
  Registre().mutex.erase(this);
}

DWORD ObjetMutex::AttendreOccupe(IdFil moi, uint32_t vu, DWORD delai) {
  if ((vu >> 1) == moi) {
    ++recursion_;
    return WAIT_OBJECT_0;
  }
  if (delai != 0 && PlusieursProcesseurs()) {
    for (int i = 0; i < kToursAttente; ++i) {
      Pause();
      vu = mot_.Lire(std::memory_order_relaxed);
      if (vu == 0 && mot_.Prendre(moi << 1, &vu)) return Obtenu();
    }
  }
  return AttendreLentement(moi, delai);
}

void ObjetMutex::MarquerDormeurs() {
  if (dormeurs_possibles_.load(std::memory_order_relaxed)) return;
  dormeurs_possibles_.store(true, std::memory_order_relaxed);
  BarriereSommeil();
}

DWORD ObjetMutex::AttendreLentement(IdFil moi, DWORD delai) {
  Echeance echeance(delai);
  Arbitre& arbitre = Arbitre::Instance();
  std::unique_lock<std::mutex> verrou(arbitre.verrou());
  bool endormi = false;
  bool marque = false;
  for (;;) {
    uint32_t mot = mot_.Lire(std::memory_order_acquire);
    if ((mot >> 1) == moi) return Obtenu();  // handed over by the releaser
    if (mot == 0) {
      if (mot_.Prendre(moi << 1, &mot)) {
        if (endormi) dormeurs_.erase(std::find(dormeurs_.begin(), dormeurs_.end(), moi));
        return Obtenu();
      }
      continue;
    }
    if (!endormi) {
      if (echeance.Immediate()) return WAIT_TIMEOUT;
      dormeurs_.push_back(moi);
      endormi = true;
    }
    if (!marque) {
      // Looks at the word once more past the barrier: a release that did
      // not see the mark has freed it by then.
      MarquerDormeurs();
      marque = true;
      continue;
    }
    if (!arbitre.Dormir(verrou, echeance)) {
      mot = mot_.Lire(std::memory_order_acquire);
      if ((mot >> 1) == moi) return Obtenu();
      dormeurs_.erase(std::find(dormeurs_.begin(), dormeurs_.end(), moi));
      if (mot == 0 && mot_.Prendre(moi << 1, &mot)) return Obtenu();
      return WAIT_TIMEOUT;
    }
    // Woken: a release may have cleared the mark, with this thread still
    // waiting behind a new owner.
    marque = false;
  }
}

void ObjetMutex::CederSousVerrou() {
  if (dormeurs_.empty()) {
    mot_.Ecrire(0, std::memory_order_release);
  } else {
    mot_.Ecrire(dormeurs_.front() << 1, std::memory_order_release);
    dormeurs_.pop_front();
  }
  // The sleepers of a wait on several objects are not in dormeurs_: woken,
  // they mark the mutex again if they still have to sleep on it.
  if (dormeurs_.empty()) dormeurs_possibles_.store(false, std::memory_order_relaxed);
  Arbitre::Instance().Reveiller();
}

void ObjetMutex::RelacherVersDormeur() {
  std::lock_guard<std::mutex> verrou(Arbitre::Instance().verrou());
  CederSousVerrou();
}

void ObjetMutex::ReveillerApresLiberation() {
  std::lock_guard<std::mutex> verrou(Arbitre::Instance().verrou());
  uint32_t vu = 0;
  if (!dormeurs_.empty() && mot_.Prendre(dormeurs_.front() << 1, &vu)) {
    dormeurs_.pop_front();
  } else if (vu != 0) {
    // Taken meanwhile: its owner's release will see the mark and hand over.
    Arbitre::Instance().Reveiller();
    return;
  }
  if (dormeurs_.empty()) dormeurs_possibles_.store(false, std::memory_order_relaxed);
  Arbitre::Instance().Reveiller();
}

void ObjetMutex::AbandonnerCeuxDe(IdFil fil) {
  std::vector<ObjetMutex*> possedes;
  {
    std::lock_guard<std::mutex> verrou(Registre().verrou);
    for (ObjetMutex* m : Registre().mutex) {
      if ((m->mot_.Lire(std::memory_order_relaxed) >> 1) == fil && m->EssayerRef()) {
        possedes.push_back(m);
      }
    }
  }
  for (ObjetMutex* m : possedes) {
    m->recursion_ = 0;
    m->abandonne_.store(true, std::memory_order_relaxed);
    m->Relacher();
    m->Unref();
  }
}

// A hint only: the word may change outside the arbiter's lock, and Prendre
// has the last word.
bool ObjetMutex::EstPret(IdFil moi) const {
  const uint32_t mot = mot_.Lire(std::memory_order_relaxed);
  return mot == 0 || (mot >> 1) == moi;
}

Prise ObjetMutex::Prendre(IdFil moi) {
  Prise prise;
  uint32_t mot = mot_.Lire(std::memory_order_acquire);
  if ((mot >> 1) == moi) {
    ++recursion_;
    prise.obtenue = prise.recursive = true;
    return prise;
  }
  if (mot != 0 || !mot_.Prendre(moi << 1, &mot)) return prise;
  prise.obtenue = true;
  prise.abandonnee = Obtenu() == WAIT_ABANDONED;
  return prise;
}

void ObjetMutex::AnnulerPrise(IdFil, const Prise& prise) {
  if (prise.recursive) {
    --recursion_;
    return;
  }
  NoterLiberation();
  if (prise.abandonnee) abandonne_.store(true, std::memory_order_relaxed);
  CederSousVerrou();
}

bool ObjetMutex::PreparerSommeil(IdFil) {
  if (mot_.Lire(std::memory_order_acquire) == 0) return false;
  if (dormeurs_possibles_.load(std::memory_order_relaxed)) return true;
  MarquerDormeurs();
  return mot_.Lire(std::memory_order_acquire) != 0;
}

}  // namespace plateforme::noyau

using plateforme::noyau::ObjetMutex;
using plateforme::noyau::TablePoignees;
using plateforme::noyau::TypeObjet;

extern "C" {

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  return TablePoignees::Instance().Creer(lpName, [&] {
    return new ObjetMutex(bInitialOwner != FALSE ? ObjetMutex::Proprietaire::kCreateur
                                                 : ObjetMutex::Proprietaire::kAucun);
  });
}

namespace {

// ReleaseMutex past its fast path, out of line for the same reason as
// that of WaitForSingleObject.
__attribute__((noinline)) BOOL LibererPoignee(HANDLE hMutex) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hMutex);
  auto* mutex = static_cast<ObjetMutex*>(ref.objet(TypeObjet::kMutex));
  if (mutex == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return mutex->Liberer() ? TRUE : FALSE;
}

// The end of a fast release that a sleeper came to meanwhile.
__attribute__((noinline)) BOOL ReveillerPuisReussir(ObjetMutex* mutex) {
  mutex->ReveillerApresLiberation();
  return TRUE;
}

}  // namespace

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  ObjetMutex* mutex = ObjetMutex::EnCache(hMutex);
  if (mutex != nullptr) {
    switch (mutex->LibererVite()) {
      case ObjetMutex::Liberation::kFaite:
        return TRUE;
      case ObjetMutex::Liberation::kFaiteReveiller:
        return ReveillerPuisReussir(mutex);
      case ObjetMutex::Liberation::kAFaire:
        break;
    }
  }
  return LibererPoignee(hMutex);
}

}  // extern "C"
