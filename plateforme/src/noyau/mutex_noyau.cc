#include "noyau/mutex_noyau.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <vector>

#include "noyau/arbitre.h"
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

// Sleeps while *mot holds `attendu`, at most until `echeance` unless it is
// infinite: false once the deadline has passed. A wake-up, a change of the
// word before the sleep and a signal all return true, and the caller looks
// again.
bool DormirSur(std::atomic<uint32_t>& mot, uint32_t attendu, const Echeance& echeance) {
  timespec reste{};
  timespec* delai = nullptr;
  if (!echeance.Infinie()) {
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= echeance.moment()) return false;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(echeance.moment() - maintenant)
            .count();
    reste.tv_sec = static_cast<time_t>(ns / 1000000000);
    reste.tv_nsec = static_cast<long>(ns % 1000000000);
    delai = &reste;
  }
  const long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mot), FUTEX_WAIT_PRIVATE, attendu,
                         delai, nullptr, 0);
  return r == 0 || errno != ETIMEDOUT;
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

}  // namespace

ObjetMutex::ObjetMutex(Proprietaire proprietaire)
    : Objet(TypeObjet::kMutex),
      mot_(proprietaire == Proprietaire::kCreateur ? IdFilCourant() << 1 : 0) {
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
  if (delai == 0) return WAIT_TIMEOUT;
  const Echeance echeance(delai);
  for (;;) {
    if (vu == 0) {
      // Taken with the sleepers' bit: others may still be asleep, and this
      // thread's release must wake one of them.
      if (mot_.compare_exchange_weak(vu, (moi << 1) | kDormeurs, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        return Obtenu();
      }
      continue;
    }
    if ((vu & kDormeurs) == 0 &&
        !mot_.compare_exchange_weak(vu, vu | kDormeurs, std::memory_order_relaxed)) {
      continue;  // vu holds the word's new value
    }
    if (!DormirSur(mot_, vu | kDormeurs, echeance)) {
      // Past the deadline: one last look, as a wait of 0 would take it.
      vu = 0;
      if (mot_.compare_exchange_strong(vu, (moi << 1) | kDormeurs, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return Obtenu();
      }
      return WAIT_TIMEOUT;
    }
    vu = mot_.load(std::memory_order_relaxed);
  }
}

void ObjetMutex::Reveiller() {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mot_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

void ObjetMutex::AbandonnerCeuxDe(IdFil fil) {
  std::vector<ObjetMutex*> possedes;
  {
    std::lock_guard<std::mutex> verrou(Registre().verrou);
    for (ObjetMutex* m : Registre().mutex) {
      if ((m->mot_.load(std::memory_order_relaxed) >> 1) == fil && m->EssayerRef()) {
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

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hMutex);
  auto* mutex = static_cast<ObjetMutex*>(ref.objet(TypeObjet::kMutex));
  if (mutex == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return mutex->Liberer() ? TRUE : FALSE;
}

}  // extern "C"
