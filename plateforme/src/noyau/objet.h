// The base of every kernel object a handle can name (thread, mutex, event),
// and the protocol through which the waits on threads and events take them.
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

namespace plateforme::noyau {

enum class TypeObjet { kFil, kMutex, kEvenement };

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

  // The waits on threads and events (attente.h); a mutex has a wait of
  // its own (mutex_noyau.h) and answers neither. REQUIRES for both: the
  // arbiter's lock is held, under which their state changes.
  //
  // Whether the object is signalled.
  virtual bool EstPret() const { return false; }
  // Whether the object is signalled, consuming the signal where the object
  // says so (an automatic event is reset); a thread is merely observed.
  virtual bool Prendre() { return false; }

 private:
  const TypeObjet type_;
  std::atomic<int> references_{1};
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_OBJET_H_
