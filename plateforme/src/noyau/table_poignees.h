// The process-wide table that turns HANDLE values into kernel objects.
//
// A handle value carries a slot index and the slot's generation, so a
// closed handle, a handle of another process's making or a random value
// names nothing, and a slot's next occupant gets a different value (the
// generation must wrap 2^32 times before a value comes back). Look-ups are
// lock-free. The first look-up of a handle by a thread counts the call in
// the slot with a compare-and-swap, which keeps the object alive until the
// call is over even if another thread closes the handle meanwhile, and
// remembers the object (with a reference) in a small per-thread cache.
// Later look-ups of that handle by that thread only read the slot's state
// to check the handle is still open: no write to a line that another
// thread polling the same mutex would have to fetch back. Only insertion
// and the final release of a slot take a lock. A singleton never
// destroyed; thread-safe.
#ifndef PLATEFORME_NOYAU_TABLE_POIGNEES_H_
#define PLATEFORME_NOYAU_TABLE_POIGNEES_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "noyau/fil_courant.h"
#include "noyau/objet.h"
#include "plateforme/erreurs.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

class TablePoignees {
 public:
  // Slot state: generation in the high 32 bits, then the open bit, then the
  // number of calls in progress.
  static constexpr uint64_t kOuverte = uint64_t{1} << 31;
  static constexpr uint64_t kAppels = kOuverte - 1;

  // One slot of the table. Public only so that the per-thread cache can
  // read a slot's state; nothing outside table_poignees.cc touches it.
  // One cache line each, so that calls on two handles never contend.
  struct alignas(64) Case {
    std::atomic<uint64_t> etat{0};
    std::atomic<Objet*> objet{nullptr};
    uint32_t index = 0;
  };

  // Inline: every kernel call starts here.
  static TablePoignees& Instance() {
    static TablePoignees* const table = new TablePoignees;
    return *table;
  }
  TablePoignees(const TablePoignees&) = delete;
  TablePoignees& operator=(const TablePoignees&) = delete;

  // A call in progress on one handle. objet() is null when the handle names
  // no open object; otherwise the object stays alive while this lives.
  class Reference {
   public:
    Reference() = default;
    Reference(Reference&& autre) noexcept : case_(autre.case_), objet_(autre.objet_) {
      autre.case_ = nullptr;
      autre.objet_ = nullptr;
    }
    Reference& operator=(Reference&&) = delete;
    ~Reference() {
      if (case_ != nullptr) TerminerAppel();
    }

    Objet* objet() const { return objet_; }
    // The object if it is of `type`, else null.
    Objet* objet(TypeObjet type) const {
      return objet_ != nullptr && objet_->type() == type ? objet_ : nullptr;
    }

   private:
    friend class TablePoignees;
    Reference(Case* c, Objet* objet) : case_(c), objet_(objet) {}
    // Ends the counted call on case_.
    void TerminerAppel();
    Case* case_ = nullptr;
    Objet* objet_ = nullptr;
  };

  // Opens a handle on `objet`, taking over one reference that the caller
  // held. Null when the table is full (the reference is then dropped).
  HANDLE Inserer(Objet* objet);

  // What CreateMutexA and CreateEventA share: a handle to the object that
  // `fabrique()` makes, with ERROR_SUCCESS. Objects have no names (objet.h):
  // a name that is not empty fails with ERROR_NOT_SUPPORTED, making
  // nothing; a full table with ERROR_NOT_ENOUGH_MEMORY.
  template <class Fabrique>
  HANDLE Creer(LPCSTR nom, Fabrique fabrique) {
    if (nom != nullptr && *nom != '\0') {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    HANDLE poignee = Inserer(fabrique());
    SetLastError(poignee == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS);
    return poignee;
  }

  // REQUIRES: the calling thread holds no other Reference from Trouver
  // (a second look-up may evict the first one's object from the cache).
  // Inline up to the per-thread cache, which answers nearly every call.
  Reference Trouver(HANDLE poignee);
  // The same without the cache, for a call that holds several references.
  Reference TrouverSansCache(HANDLE poignee);

  // Closes the handle: false when it names no open object. The object's
  // reference goes once the last call in progress on the handle is over.
  bool Fermer(HANDLE poignee);

 private:
  friend class CacheFil;

  static constexpr uint32_t kBitsBloc = 10;
  static constexpr uint32_t kTailleBloc = 1u << kBitsBloc;
  static constexpr uint32_t kBlocsMax = 1024;  // about a million handles

  TablePoignees() = default;
  // Trouver past a miss of the per-thread cache: looks up and remembers.
  Reference TrouverEtRetenir(HANDLE poignee);
  Case* CaseDe(HANDLE poignee, uint32_t* generation) const;
  // Gives the slot of a closed handle with no call left to its next
  // occupant (a new generation), and drops the handle's reference.
  void RecyclerCase(Case* c);

  std::atomic<Case*> blocs_[kBlocsMax] = {};
  std::mutex verrou_;  // guards libres_ and cases_
  std::vector<uint32_t> libres_;
  uint32_t cases_ = 0;
};

// The calling thread's recently used handles, each entry holding one
// reference on its object. Direct-mapped on the handle's index bits.
class CacheFil {
 public:
  struct Entree {
    uintptr_t valeur;
    const TablePoignees::Case* c;
    Objet* objet;
  };
  static constexpr uint32_t kEntrees = 16;

  static Entree& Pour(uintptr_t valeur) { return entrees_[(valeur >> 2) % kEntrees]; }

  // Whether the entry names `valeur` and the handle is still open.
  static bool Valide(const Entree& e, uintptr_t valeur) {
    if (e.valeur != valeur || e.c == nullptr) return false;
    uint64_t etat = e.c->etat.load(std::memory_order_acquire);
    return (etat >> 32) == (valeur >> 32) && (etat & TablePoignees::kOuverte) != 0;
  }

  // Drops every entry's reference, for good: the thread is ending.
  static void Oublier() {
    ferme_ = true;
    for (Entree& e : entrees_) {
      if (e.objet != nullptr) e.objet->Unref();
      e = {};
    }
  }

  static void Remplacer(Entree& e, uintptr_t valeur, const TablePoignees::Case* c, Objet* objet) {
    if (ferme_) return;  // the thread is ending: nobody would drop the reference
    if (!arme_) {
      // Registers the clean-up at the thread's end, but for a thread of
      // CreateThread, which calls Oublier itself (fil_courant.h).
      if (!FilDeCreateThread()) garde_.arme = true;
      arme_ = true;
    }
    Objet* ancien = e.objet;
    objet->Ref();
    e = {valeur, c, objet};
    if (ancien != nullptr) ancien->Unref();
  }

 private:
  struct Garde {
    ~Garde() { Oublier(); }
    bool arme = false;
  };

  static constinit thread_local Entree entrees_[kEntrees]
      __attribute__((tls_model("initial-exec")));
  static constinit thread_local bool arme_ __attribute__((tls_model("initial-exec")));
  static constinit thread_local bool ferme_ __attribute__((tls_model("initial-exec")));
  static thread_local Garde garde_;
};

inline TablePoignees::Reference TablePoignees::Trouver(HANDLE poignee) {
  uintptr_t valeur = reinterpret_cast<uintptr_t>(poignee);
  CacheFil::Entree& entree = CacheFil::Pour(valeur);
  if (CacheFil::Valide(entree, valeur)) return Reference(nullptr, entree.objet);
  return TrouverEtRetenir(poignee);
}

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_TABLE_POIGNEES_H_
