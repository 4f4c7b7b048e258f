// The base of every kernel object a handle can name (thread, mutex, event),
// and the protocol through which the waits take them.
//
// An Objet is reference counted: the handle table holds one reference per
// open handle, a running thread holds one on its own thread object, and
// each thread's look-up cache one per object it remembers. It is destroyed
// when the last reference goes, never while a call is inside it. Objects
// have no names: nothing in the system shares one between creators.
// Ref/Unref are thread-safe; the wait protocol below is called only with
// the arbiter's lock held (see arbitre.h).
#ifndef PLATEFORME_NOYAU_OBJET_H_
#define PLATEFORME_NOYAU_OBJET_H_

#include <atomic>
#include <cstdint>

#include "noyau/fil_courant.h"

namespace plateforme::noyau {

enum class TypeObjet { kFil, kMutex, kEvenement };

// What a wait obtained from one object.
struct Prise {
  bool obtenue = false;
  bool recursive = false;   // a mutex the caller already owned
  bool abandonnee = false;  // a mutex whose previous owner ended holding it
};

class Objet {
 public:
  // Made with one reference, for the handle it is given to.
  explicit Objet(TypeObjet type) : type_(type) {}
  virtual ~Objet() = default;
  Objet(const Objet&) = delete;
  Objet& operator=(const Objet&) = delete;

  TypeObjet type() const { return type_; }

  void Ref() { references_.fetch_add(1, std::memory_order_relaxed); }
  // Takes a reference unless the object is already on its way out (count at
  // zero); used by the look-ups that race with the last Unref.
  bool EssayerRef() {
    int n = references_.load(std::memory_order_relaxed);
    while (n > 0) {
      if (references_.compare_exchange_weak(n, n + 1, std::memory_order_acquire)) return true;
    }
    return false;
  }
  void Unref() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // The wait protocol. REQUIRES for all four: the arbiter's lock is held.
  //
  // Whether the object is signalled for `moi`. Stable under the lock for
  // threads and events; a mutex answers from its owner word, which also
  // changes outside the lock, so its answer is a hint and Prendre decides.
  virtual bool EstPret(IdFil moi) const = 0;
  // Takes the object for `moi` if it can (owns the mutex, resets an
  // automatic event); a thread object is merely observed.
  virtual Prise Prendre(IdFil moi) = 0;
  // Undoes a Prendre that succeeded, for a wait-all that could not take
  // everything.
  virtual void AnnulerPrise(IdFil /*moi*/, const Prise& /*prise*/) {}
  // Called before the waiter sleeps: makes sure a change of this object will
  // wake it. False when the object became available meanwhile, so the caller
  // must try again rather than sleep.
  virtual bool PreparerSommeil(IdFil /*moi*/) { return true; }

 private:
  const TypeObjet type_;
  std::atomic<int> references_{1};
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_OBJET_H_
