// A kernel mutex: one owner thread at a time, recursive for its owner,
// abandoned when its owner ends holding it.
//
// The owner and the "someone sleeps" bit share one atomic word, so that an
// uncontended acquire is one compare-and-swap and a release another, with
// no lock and no system call; the recursion count and the abandoned mark
// sit on the same cache line, touched only by the owner. A contended
// acquire spins a little (when another processor may release meanwhile),
// then sleeps through the arbiter; a release that finds a sleeper hands
// ownership straight to the oldest one, so a thread that keeps re-taking
// the mutex cannot starve the others. Owned by the handle table (one
// reference per handle); thread-safe.
#ifndef PLATEFORME_NOYAU_MUTEX_NOYAU_H_
#define PLATEFORME_NOYAU_MUTEX_NOYAU_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "noyau/objet.h"
#include "plateforme/noyau.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

class alignas(64) ObjetMutex : public Objet {
 public:
  // `nom` empty for an unnamed mutex (see Objet).
  ObjetMutex(bool proprietaire_initial, std::string nom);
  ~ObjetMutex() override;

  // WaitForSingleObject on this mutex: WAIT_OBJECT_0, WAIT_ABANDONED (the
  // caller owns it in both cases) or WAIT_TIMEOUT.
  // The uncontended acquisition is inline: the converter's pipeline takes
  // a mutex twice per token.
  DWORD Attendre(DWORD delai) {
    IdFil moi = IdFilCourant();
    uint32_t libre = 0;
    if (mot_.compare_exchange_strong(libre, moi << 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return Obtenu();
    }
    return AttendreOccupe(moi, libre, delai);
  }

  // False (with ERROR_NOT_OWNER) when the calling thread does not own it.
  bool Liberer();

  // Abandons every mutex that `fil` owns. REQUIRES: called by that thread,
  // as it ends.
  static void AbandonnerCeuxDe(IdFil fil);

  bool EstPret(IdFil moi) const override;
  Prise Prendre(IdFil moi) override;
  void Rendre(IdFil moi, const Prise& prise) override;
  bool PreparerSommeil(IdFil moi) override;

 private:
  static constexpr uint32_t kDormeur = 1;

  DWORD Obtenu() {
    NoterAcquisition();
    // The previous owner set the mark before its releasing store, which the
    // acquisition read: a relaxed load sees it.
    if (abandonne_.load(std::memory_order_relaxed)) {
      abandonne_.store(false, std::memory_order_relaxed);
      return WAIT_ABANDONED;
    }
    return WAIT_OBJECT_0;
  }
  // Attendre once the word was found not free: `mot` is what it held.
  DWORD AttendreOccupe(IdFil moi, uint32_t mot, DWORD delai);
  DWORD AttendreLentement(IdFil moi, DWORD delai);
  // Gives the mutex to the oldest sleeper, or frees it. REQUIRES: the
  // arbiter's lock is held and the caller owns the mutex with no recursion.
  void CederSousVerrou();
  // The final release of the owner, with or without the abandoned mark.
  void Relacher();

  std::atomic<uint32_t> mot_{0};  // owner << 1 | kDormeur, 0 when free
  uint32_t recursion_ = 0;        // extra acquisitions by the owner
  std::atomic<bool> abandonne_{false};

  // Under the arbiter's lock: the single-object waiters asleep on this
  // mutex, oldest first.
  std::deque<IdFil> dormeurs_;
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_MUTEX_NOYAU_H_
