// A kernel mutex: one owner thread at a time, recursive for its owner,
// abandoned when its owner ends holding it.
//
// The owner sits in one atomic word that is also a futex: 0 when free, else
// the owner's IdFil shifted left by one, with the low bit set once a waiter
// may sleep on it. The uncontended acquire is one compare-and-swap and the
// release one exchange, with no system call; a release that finds the low
// bit set wakes one sleeper, which then competes for the word like anyone
// else (no hand-over, no order among waiters). The recursion count and the
// abandoned mark are touched only by the owner. Owned by the handle table
// (one reference per handle); thread-safe.
//
// A mutex is waited on alone (WaitForSingleObject); the waits on several
// objects take threads and events only (attente.h), which nothing in the
// system needs beyond.
#ifndef PLATEFORME_NOYAU_MUTEX_NOYAU_H_
#define PLATEFORME_NOYAU_MUTEX_NOYAU_H_

#include <atomic>
#include <cstdint>

#include "noyau/cession.h"
#include "noyau/fil_courant.h"
#include "noyau/objet.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

class ObjetMutex : public Objet {
 public:
  // Who owns a new mutex.
  enum class Proprietaire { kAucun, kCreateur };

  explicit ObjetMutex(Proprietaire proprietaire);
  ~ObjetMutex() override;

  // WaitForSingleObject on this mutex: WAIT_OBJECT_0, WAIT_ABANDONED (the
  // caller owns it in both cases) or WAIT_TIMEOUT. The uncontended
  // acquisition is inline: the converter's pipeline takes a mutex twice
  // per token.
  DWORD Attendre(DWORD delai) {
    const IdFil moi = IdFilCourant();
    uint32_t vu = 0;
    if (mot_.compare_exchange_strong(vu, moi << 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return Obtenu();
    }
    return AttendreOccupe(moi, vu, delai);
  }

  // False (with ERROR_NOT_OWNER) when the calling thread does not own it.
  // Inline for the same reason as Attendre.
  bool Liberer() {
    if ((mot_.load(std::memory_order_relaxed) >> 1) != IdFilCourant()) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    if (recursion_ > 0) {
      --recursion_;
      return true;
    }
    NoterLiberation();
    Relacher();
    return true;
  }

  // Abandons every mutex that `fil` owns. REQUIRES: called by that thread,
  // as it ends.
  static void AbandonnerCeuxDe(IdFil fil);

 private:
  static constexpr uint32_t kDormeurs = 1;

  DWORD Obtenu() {
    NoterAcquisition();
    NoterMutexPris();
    // The previous owner set the mark before the releasing exchange, which
    // the acquisition read: a relaxed load sees it.
    if (abandonne_.load(std::memory_order_relaxed)) [[unlikely]] {
      abandonne_.store(false, std::memory_order_relaxed);
      return WAIT_ABANDONED;
    }
    return WAIT_OBJECT_0;
  }
  // Attendre once the word was found not free: `vu` is what it held.
  DWORD AttendreOccupe(IdFil moi, uint32_t vu, DWORD delai);
  // The owner's final release, with or without the abandoned mark.
  void Relacher() {
    if (mot_.exchange(0, std::memory_order_release) & kDormeurs) Reveiller();
  }
  // Wakes one thread asleep on the word.
  void Reveiller();

  std::atomic<uint32_t> mot_;
  uint32_t recursion_ = 0;  // extra acquisitions by the owner
  std::atomic<bool> abandonne_{false};
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_MUTEX_NOYAU_H_
