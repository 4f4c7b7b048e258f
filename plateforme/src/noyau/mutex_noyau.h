// A kernel mutex: one owner thread at a time, recursive for its owner,
// abandoned when its owner ends holding it.
//
// The owner sits in one atomic word, so that an uncontended acquire is one
// compare-and-swap, or a plain load and store on the word's home processor
// (mot_proprietaire.h), and a release one plain store, with no lock and no
// system call; a flag beside it says that someone may sleep on the mutex,
// and the barriers between the two (barriere.h) cost the sleeper, not the
// releaser. The recursion count and the abandoned mark sit on the same
// cache line, touched only by the owner. A contended acquire spins a
// little (when another processor may release meanwhile), then sleeps
// through the arbiter; a release that finds a sleeper hands ownership
// straight to the oldest one, so a thread that keeps re-taking the mutex
// cannot starve the others. Owned by the handle table (one reference per
// handle); thread-safe.
#ifndef PLATEFORME_NOYAU_MUTEX_NOYAU_H_
#define PLATEFORME_NOYAU_MUTEX_NOYAU_H_

#include <atomic>
#include <cstdint>
#include <deque>

#include "noyau/barriere.h"
#include "noyau/mot_proprietaire.h"
#include "noyau/objet.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

class alignas(64) ObjetMutex : public Objet {
 public:
  // Who owns a new mutex.
  enum class Proprietaire { kAucun, kCreateur };

  explicit ObjetMutex(Proprietaire proprietaire);
  ~ObjetMutex() override;

  // WaitForSingleObject on this mutex: WAIT_OBJECT_0, WAIT_ABANDONED (the
  // caller owns it in both cases) or WAIT_TIMEOUT.
  // The uncontended acquisition is inline: the converter's pipeline takes
  // a mutex twice per token.
  DWORD Attendre(DWORD delai) {
    IdFil moi = IdFilCourant();
    uint32_t vu;
    if (mot_.Prendre(moi << 1, &vu)) return Obtenu();
    return AttendreOccupe(moi, vu, delai);
  }

  // The mutex that `poignee` names when the calling thread's handle cache
  // holds it (which keeps it alive), else null. The first step of the
  // converter's two calls per token, kept free of everything else.
  static ObjetMutex* EnCache(HANDLE poignee) {
    const uintptr_t valeur = reinterpret_cast<uintptr_t>(poignee);
    const CacheFil::Entree& entree = CacheFil::Pour(valeur);
    if (!CacheFil::Valide(entree, valeur) || entree.objet->type() != TypeObjet::kMutex) {
      return nullptr;
    }
    return static_cast<ObjetMutex*>(entree.objet);
  }

  // Attendre when the mutex is free, for a thread that has owned a mutex
  // before: true with *resultat as Attendre gives it; false, changing
  // nothing, when the mutex is not free, when the thread is not on the
  // mutex's home processor or when this is its first mutex (Attendre then
  // sees to all of that). Calls nothing out of line, so that
  // WaitForSingleObject's fast path calls nothing either (its cost,
  // docs/PERFORMANCE.md).
  bool PrendreLibre(DWORD* resultat) {
    const IdFil moi = IdFilArme();
    if (moi == 0 || !mot_.PrendreVite(moi << 1)) return false;
    NoterAcquisitionArmee();
    *resultat = Abandon();
    return true;
  }

  // What ReleaseMutex's fast path did.
  enum class Liberation { kFaite, kFaiteReveiller, kAFaire };

  // Liberer when the calling thread owns the mutex once and nobody sleeps
  // on it: kFaite, or kFaiteReveiller when a sleeper came while the word
  // was being freed (ReveillerApresLiberation is then owed). kAFaire,
  // changing nothing, in every other case, left to Liberer.
  Liberation LibererVite() {
    const IdFil moi = IdFilArme();
    if (moi == 0 || mot_.Lire(std::memory_order_relaxed) != moi << 1 || recursion_ != 0 ||
        dormeurs_possibles_.load(std::memory_order_relaxed)) {
      return Liberation::kAFaire;
    }
    NoterLiberation();
    mot_.Ecrire(0, std::memory_order_release);
    BarriereLiberation();
    return dormeurs_possibles_.load(std::memory_order_relaxed) ? Liberation::kFaiteReveiller
                                                               : Liberation::kFaite;
  }

  // A sleeper marked itself while the word was being freed: hands it the
  // mutex if nobody took it since. REQUIRES: the word was freed.
  void ReveillerApresLiberation();

  // False (with ERROR_NOT_OWNER) when the calling thread does not own it.
  // Inline for the same reason as Attendre.
  bool Liberer() {
    uint32_t mien = IdFilCourant() << 1;
    if (mot_.Lire(std::memory_order_relaxed) != mien) {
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

  bool EstPret(IdFil moi) const override;
  Prise Prendre(IdFil moi) override;
  void AnnulerPrise(IdFil moi, const Prise& prise) override;
  bool PreparerSommeil(IdFil moi) override;

 private:
  DWORD Obtenu() {
    NoterAcquisition();
    return Abandon();
  }
  // WAIT_ABANDONED once for the owner after an abandonment, else
  // WAIT_OBJECT_0. REQUIRES: the caller has just taken the mutex.
  DWORD Abandon() {
    // The previous owner set the mark before its releasing store, which the
    // acquisition read: a relaxed load sees it.
    if (abandonne_.load(std::memory_order_relaxed)) [[unlikely]] {
      abandonne_.store(false, std::memory_order_relaxed);
      return WAIT_ABANDONED;
    }
    return WAIT_OBJECT_0;
  }
  // Attendre once the word was found not free: `vu` is what it held.
  DWORD AttendreOccupe(IdFil moi, uint32_t vu, DWORD delai);
  DWORD AttendreLentement(IdFil moi, DWORD delai);
  // Gives the mutex to the oldest sleeper, or frees it, and wakes the
  // sleepers. REQUIRES: the arbiter's lock is held and the caller owns the
  // mutex with no recursion.
  void CederSousVerrou();
  // The final release of the owner, with or without the abandoned mark.
  // Sleepers are looked for before the word is freed, so that a known one
  // is handed the mutex at once, and again after, for one that came
  // meanwhile.
  void Relacher() {
    if (dormeurs_possibles_.load(std::memory_order_relaxed)) return RelacherVersDormeur();
    mot_.Ecrire(0, std::memory_order_release);
    BarriereLiberation();
    if (dormeurs_possibles_.load(std::memory_order_relaxed)) ReveillerApresLiberation();
  }
  void RelacherVersDormeur();
  // Marks the mutex as slept on. REQUIRES: the arbiter's lock is held;
  // the caller then looks at the word again before it sleeps.
  void MarquerDormeurs();

  MotProprietaire mot_;     // owner << 1, 0 when free
  uint32_t recursion_ = 0;  // extra acquisitions by the owner
  std::atomic<bool> abandonne_{false};
  // Someone may be asleep on the mutex, or about to be: a release must go
  // through the arbiter. Set and cleared under the arbiter's lock only;
  // while it is set, a BarriereSommeil has followed its setting.
  std::atomic<bool> dormeurs_possibles_{false};

  // Under the arbiter's lock: the single-object waiters asleep on this
  // mutex, oldest first.
  std::deque<IdFil> dormeurs_;
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_MUTEX_NOYAU_H_
